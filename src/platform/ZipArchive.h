#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace platform {

// Unpacks a zip archive into a folder. Every entry must name a path inside the folder: relative,
// with no ".." part, no absolute or drive path, no backslash, not a link, a device or a fifo, and
// within the limits. All entries are checked before anything is written. They are written into a
// staging folder inside the target, and moved into place only once every one is written and
// nothing in the target stands in the way, so a failed unpack leaves the disk as it was (only a
// failing move itself can leave the entries moved before it). No link under the folder is
// followed. One unpack into a folder at a time: a staging folder left by a crash is removed by the
// next one.
//
// An unpack runs whole (unpack) or as an object doing a bounded piece per step(), so the frame loop
// can unpack a large archive across frames.
class ZipArchive {
public:
    // The staging folder's name inside the target; no entry may use it.
    static constexpr const char* kStagingName = ".unpacking";

    struct Limits {
        std::uint64_t maxTotalBytes = std::uint64_t{512} << 20;  // all entries, uncompressed
        std::uint64_t maxEntries = 100000;
    };
    struct Result {
        bool ok = true;
        std::string error;      // what failed, naming the archive and the entry
        std::size_t files = 0;  // files written (none are left when the unpack failed)
        explicit operator bool() const { return ok; }
    };
    // An entry as the checks read it.
    struct Entry {
        std::uint64_t index = 0;
        std::string name;
        std::vector<std::string> parts;  // the path below the folder, one folder or file name each
        bool directory = false;
        std::uint64_t size = 0;  // declared, uncompressed; 0 for a folder
    };

    static Result unpack(const std::filesystem::path& archive, const std::filesystem::path& folder);
    static Result unpack(const std::filesystem::path& archive, const std::filesystem::path& folder,
                         const Limits& limits);

    // Reads and checks every entry as unpacking does (names, kinds, sizes, count) and writes
    // nothing; `entries`, when given, gets them in archive order.
    static Result checkEntries(const std::filesystem::path& archive, const Limits& limits,
                               std::vector<Entry>* entries = nullptr);

    // The path parts of an entry name as unpacking reads them: empty and "." parts dropped.
    static std::vector<std::string> entryParts(const std::string& name);
    // Empty when `name` is a safe entry name, otherwise why it is not.
    static std::string checkEntryName(const std::string& name);

    ZipArchive(std::filesystem::path archive, std::filesystem::path folder, const Limits& limits);
    ~ZipArchive();  // an unfinished unpack removes what it staged
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // Does one piece of the unpack (open the archive, check an entry, make a folder, write up to
    // 64 KiB, check or move one path in the target), then more while `budgetSeconds` of real time
    // last. True once finished; result() then says how it went.
    bool step(double budgetSeconds);
    bool finished() const { return phase_ == Phase::Done; }
    const Result& result() const { return result_; }

private:
    enum class Phase { Open, Check, Stage, Write, Plan, Move, Clean, Done };
    struct Handles;  // the open archive and entry

    void work();
    void checkEntry();
    void stage();
    void writePiece();
    void planEntry();
    void moveOne();
    void fail(const std::string& text);
    // Walks (or makes) the folders of a staged path, refusing anything but a folder on the way.
    std::string makeFolders(const Entry& entry);
    // Records a path of the target that the staged one replaces or fills (each once).
    void addMove(const std::string& relative);

    std::filesystem::path archive_;
    std::filesystem::path folder_;
    std::filesystem::path staging_;
    Limits limits_;
    Phase phase_ = Phase::Open;
    Result result_;
    std::unique_ptr<Handles> handles_;
    std::vector<Entry> entries_;
    std::uint64_t count_ = 0;
    std::uint64_t total_ = 0;
    std::size_t index_ = 0;
    bool staged_ = false;
    int fd_ = -1;  // the staged file being written
    std::filesystem::path writing_;
    std::uint64_t written_ = 0;
    std::string lastFolders_;  // the folders of the previous entry, already made
    std::vector<char> buffer_;
    std::vector<std::string> moves_;              // in the order found
    std::unordered_set<std::string> planned_;     // the same, to find one fast
    std::unordered_map<std::string, bool> seen_;  // target folders looked at: there or not
};

}  // namespace platform
