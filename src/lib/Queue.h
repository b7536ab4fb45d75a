#pragma once

#include <deque>
#include <memory>
#include <optional>

#include "lib/Async.h"
#include "platform/scene/Node.h"

namespace qz {

// Asynchronous steps run strictly one after another: a step gets the values of the `next` that
// started it and calls `next` when it is done, so a result travels down the queue. A step that
// never calls `next` stalls the queue for good. The queue lives while a step holds it (a step that
// goes on later keeps queue.shared_from_this()); once its list runs dry it is finished and not
// reused.
class Queue : public BaseClass, public std::enable_shared_from_this<Queue> {
    QZ_CLASS(Queue, BaseClass)

    using Step = std::function<void(Queue& queue, const Args& values)>;

    static std::shared_ptr<Queue> create();

    Queue& add(Step step);
    // Waits `seconds` on the shared scheduler (0 counts as 0.01), then passes its values on.
    Queue& wait(double seconds);
    // The same wait run as an action on `node`, so it ends with the node: a node cleaned up before
    // the delay is over never continues the queue.
    Queue& waitWithNode(const platform::NodePtr& node, double seconds);

    // Runs `parallel` over the thunks, then `next` with the error (an AsyncError) and the Results
    // (empty on an error).
    Queue& addAll(std::vector<Thunk> thunks);

    // Takes the first pending step off the list and runs it with the values; with none left the
    // queue is finished and further calls do nothing.
    void next(const Args& values = {});
    void start() { next(); }

    bool finished() const { return !list_.has_value(); }
    std::size_t pending() const { return list_ ? list_->size() : 0; }

    class Token {
        friend class Queue;
        explicit Token() = default;
    };
    explicit Queue(Token) : list_(std::deque<Step>{}) {}

private:
    std::optional<std::deque<Step>> list_;
};

}  // namespace qz
