#include "lib/Queue.h"

#include "lib/NodeHelpers.h"

namespace qz {

std::shared_ptr<Queue> Queue::create() {
    return std::make_shared<Queue>(Token());
}

Queue& Queue::add(Step step) {
    if (!step) throw Error("function required");
    if (!list_) throw Error("Queue: a finished queue takes no more steps");
    list_->push_back(std::move(step));
    return *this;
}

Queue& Queue::wait(double seconds) {
    const double delay = seconds == 0 ? 0.01 : seconds;
    return add([delay](Queue& queue, const Args& values) {
        qz::wait(delay, [self = queue.shared_from_this(), values] { self->next(values); });
    });
}

Queue& Queue::waitWithNode(const platform::NodePtr& node, double seconds) {
    if (!node) throw Error("waitWithNode: a node is required");
    // The step holds the node weakly: the queue must not keep a node alive that its scene dropped.
    return add([weak = std::weak_ptr<platform::Node>(node), seconds](Queue& queue, const Args& values) {
        const platform::NodePtr target = weak.lock();
        if (!target) return;  // gone before its turn: the queue stays where it is
        qz::waitWithNode(target, seconds, [self = queue.shared_from_this(), values] { self->next(values); });
    });
}

Queue& Queue::addAll(std::vector<Thunk> thunks) {
    return add([all = parallel(std::move(thunks))](Queue& queue, const Args&) {
        all([self = queue.shared_from_this()](const AsyncError& error, const Args& values) {
            Results results;
            if (!values.empty()) results = arg<Results>(values, 0);
            self->next(Args{error, std::move(results)});
        });
    });
}

void Queue::next(const Args& values) {
    if (!list_) return;
    if (list_->empty()) {
        list_.reset();
        return;
    }
    Step step = std::move(list_->front());
    list_->pop_front();
    // Whoever called next may drop the last hold on the queue while its step runs.
    const auto self = shared_from_this();
    step(*this, values);
}

}  // namespace qz
