/*
 * Unpacks a zip archive into a folder in small units of work, so that a caller can spread the job
 * over many step() calls. Every entry is checked before anything is written; then the contents go
 * to a staging folder inside the target, the moves are planned against what the target already
 * holds, and renames bring the files into place. Each phase sets the next one, and Write, Plan and
 * Move share index_ as their position, reset between them. An error in any phase goes through
 * fail(), which cleans up and ends the job.
 */
#include "platform/ZipArchive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <limits>

#include "platform/FileSystem.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kPieceBytes = 64 * 1024;

// The archive is only read, so it is discarded, which closes it without writing anything back.
struct ZipCloser {
    void operator()(zip_t* zip) const { zip_discard(zip); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;

// The kind of file a Unix-made entry says it is; 0 when the archive does not say.
unsigned unixFileType(zip_t* zip, zip_uint64_t index) {
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(zip, index, 0, &opsys, &attributes) != 0) return 0;
    if (opsys != ZIP_OPSYS_UNIX) return 0;
    // Unix keeps the file mode in the upper 16 bits: 0xA1FF0000 gives 0xA1FF, whose type bits
    // 0xA000 mean a symbolic link.
    return (attributes >> 16) & S_IFMT;
}

// Opens the archive and reads its entry count against the limit; the error says why not.
std::string openArchive(const fs::path& archive, const ZipArchive::Limits& limits, ZipPtr& zip, std::uint64_t& count) {
    int openError = 0;
    zip.reset(zip_open(archive.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &openError));
    if (!zip) {
        zip_error_t error;
        zip_error_init_with_code(&error, openError);
        const std::string text = zip_error_strerror(&error);
        zip_error_fini(&error);
        return "cannot open: " + text;
    }
    const zip_int64_t entries = zip_get_num_entries(zip.get(), 0);
    if (entries < 0) return "cannot read the entries";
    count = static_cast<std::uint64_t>(entries);
    // Checked before anyone reserves room for or walks through the entries, so a huge count costs
    // nothing.
    if (count > limits.maxEntries) {
        return std::to_string(count) + " entries, more than " + std::to_string(limits.maxEntries);
    }
    return {};
}

// Reads entry `index` and checks it: a safe name, a plain file or folder, and the running total of
// declared sizes within the limit.
std::string readEntry(zip_t* zip, zip_uint64_t index, const ZipArchive::Limits& limits, std::uint64_t& total,
                      ZipArchive::Entry& entry) {
    const char* raw = zip_get_name(zip, index, ZIP_FL_ENC_RAW);
    if (!raw) return "entry " + std::to_string(index) + " has no name";
    entry.index = index;
    entry.name = raw;
    const auto bad = [&](const std::string& why) { return "bad entry \"" + entry.name + "\": " + why; };
    // The name is checked first because the code after it relies on a name that is not empty and
    // has at least one part.
    if (const std::string why = ZipArchive::checkEntryName(entry.name); !why.empty()) return bad(why);
    const unsigned type = unixFileType(zip, index);
    if (type == S_IFLNK) return bad("a link");
    // Type 0 passes, as archives made on other systems carry no Unix mode; the trailing slash
    // alone then marks a folder.
    if (type != 0 && type != S_IFREG && type != S_IFDIR) return bad("not a file");
    entry.parts = ZipArchive::entryParts(entry.name);
    entry.directory = entry.name.back() == '/' || type == S_IFDIR;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(zip, index, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) return bad("no size");
    entry.size = entry.directory ? 0 : st.size;
    // The entry's own size is tested first because the sum could wrap around: with a total of 10
    // and a declared size of 2^64 - 5, the sum alone would come out as 5.
    if (entry.size > limits.maxTotalBytes || total + entry.size > limits.maxTotalBytes) {
        return bad("the archive unpacks to more than " + std::to_string(limits.maxTotalBytes) + " bytes");
    }
    total += entry.size;
    return {};
}

enum class Kind { Missing, Folder, File, Link, Other, Unknown };

// What lies at a path, without following a link there; Unknown when it cannot be told (errno says
// why).
Kind kindAt(const fs::path& path) {
    struct stat st {};
    // Only ENOENT counts as missing. Other errors, such as a folder that may not be searched,
    // become Unknown, so callers stop instead of taking the path as free.
    if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT ? Kind::Missing : Kind::Unknown;
    if (S_ISLNK(st.st_mode)) return Kind::Link;
    if (S_ISDIR(st.st_mode)) return Kind::Folder;
    return S_ISREG(st.st_mode) ? Kind::File : Kind::Other;
}

}  // namespace

// The open entry belongs to the archive, so it has to be closed first: the destructor body closes
// it before the zip member is destroyed.
struct ZipArchive::Handles {
    ZipPtr zip;
    zip_file_t* file = nullptr;  // the entry being written
    void closeFile() {
        if (file) zip_fclose(file);
        file = nullptr;
    }
    ~Handles() { closeFile(); }
};

// Splits at slashes and drops empty and "." parts, so "a//./b/" gives "a" and "b". A ".." is kept,
// because checkEntryName() has to see it to refuse the name.
std::vector<std::string> ZipArchive::entryParts(const std::string& name) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= name.size()) {
        const auto slash = name.find('/', start);
        const auto end = slash == std::string::npos ? name.size() : slash;
        std::string part = name.substr(start, end - start);
        if (!part.empty() && part != ".") parts.push_back(std::move(part));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return parts;
}

std::string ZipArchive::checkEntryName(const std::string& name) {
    if (name.empty()) return "empty name";
    if (name.find('\\') != std::string::npos) return "backslash in the name";
    if (name.front() == '/') return "absolute path";
    for (const unsigned char c : name) {
        if (c < 0x20 || c == 0x7f) return "control character in the name";
    }
    const std::vector<std::string> parts = ZipArchive::entryParts(name);
    if (parts.empty()) return "names no file";
    // "C:/data/a.txt" has "C:" as its first part. Parts are never empty, so back() is valid here.
    if (parts.front().back() == ':') return "drive path";
    for (const auto& part : parts) {
        // Refused wherever it stands, even in "a/../b", which would stay inside the folder.
        if (part == "..") return "leaves the target folder";
    }
    return {};
}

// Runs the same entry checks as an unpack but writes nothing. It stops at the first bad entry, and
// the list, if given, then holds the entries before it. The staging folder's name is refused only
// by a real unpack, in checkEntry().
ZipArchive::Result ZipArchive::checkEntries(const fs::path& archive, const Limits& limits,
                                            std::vector<Entry>* entries) {
    const auto fail = [&](const std::string& text) { return Result{false, archive.string() + ": " + text, 0}; };
    ZipPtr zip;
    std::uint64_t count = 0;
    if (const std::string why = openArchive(archive, limits, zip, count); !why.empty()) return fail(why);
    std::uint64_t total = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        Entry entry;
        if (const std::string why = readEntry(zip.get(), i, limits, total, entry); !why.empty()) return fail(why);
        if (entries) entries->push_back(std::move(entry));
    }
    return {};
}

ZipArchive::Result ZipArchive::unpack(const fs::path& archive, const fs::path& folder) {
    return unpack(archive, folder, Limits{});
}

ZipArchive::Result ZipArchive::unpack(const fs::path& archive, const fs::path& folder, const Limits& limits) {
    ZipArchive job(archive, folder, limits);
    // With no time limit, one step carries the job through to Done.
    job.step(std::numeric_limits<double>::infinity());
    return job.result();
}

// staging_ is built from folder_, so folder_ has to be declared before it in the class.
ZipArchive::ZipArchive(fs::path archive, fs::path folder, const Limits& limits)
    : archive_(std::move(archive)),
      folder_(std::move(folder)),
      staging_(folder_ / kStagingName),
      limits_(limits),
      handles_(std::make_unique<Handles>()) {}

ZipArchive::~ZipArchive() {
    // A job dropped halfway closes its files and removes its staging folder. Paths that were
    // already moved into the target stay there.
    if (phase_ != Phase::Done) fail("stopped");
}

bool ZipArchive::step(double budgetSeconds) {
    using Clock = std::chrono::steady_clock;
    // The budget is capped at a year because an infinite one cannot be converted to the clock's
    // integer ticks.
    const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                        std::chrono::duration<double>(std::min(budgetSeconds, 365.0 * 24 * 3600)));
    do {
        // Runs at least once, so even a zero budget makes progress. Time is checked only between
        // units, so a step can overrun by the length of one unit.
        work();
    } while (phase_ != Phase::Done && Clock::now() < end);
    return phase_ == Phase::Done;
}

void ZipArchive::work() {
    switch (phase_) {
        case Phase::Open: {
            const std::string why = openArchive(archive_, limits_, handles_->zip, count_);
            if (!why.empty()) return fail(why);
            entries_.reserve(static_cast<std::size_t>(count_));
            phase_ = Phase::Check;
            return;
        }
        case Phase::Check:
            return checkEntry();
        case Phase::Stage:
            return stage();
        case Phase::Write:
            return writePiece();
        case Phase::Plan:
            return planEntry();
        case Phase::Move:
            return moveOne();
        case Phase::Clean:
            // What stays in the staging folder are folders that were merged into existing ones; a
            // failure here is tried again by the next unpack.
            FileSystem::removeDirectory(staging_);
            staged_ = false;
            phase_ = Phase::Done;
            return;
        case Phase::Done:
            return;
    }
}

void ZipArchive::checkEntry() {
    // The number of entries read so far is also the index of the next one, so each call checks a
    // single entry.
    if (entries_.size() == count_) {
        phase_ = Phase::Stage;
        return;
    }
    Entry entry;
    std::string why = readEntry(handles_->zip.get(), entries_.size(), limits_, total_, entry);
    // Staging lies inside the target folder, so an entry with this first part would be moved onto
    // the staging folder itself.
    if (why.empty() && entry.parts.front() == kStagingName) {
        why = "bad entry \"" + entry.name + "\": takes the name of the staging folder";
    }
    if (!why.empty()) return fail(why);
    entries_.push_back(std::move(entry));
}

void ZipArchive::stage() {
    const FileSystem::Result made = FileSystem::makeDirectories(folder_);
    if (!made) return fail(made.error);
    // Clears what an interrupted unpack may have left, so that old files cannot be moved along
    // with the new ones.
    const FileSystem::Result cleared = FileSystem::removeDirectory(staging_);
    if (!cleared) return fail(cleared.error);
    // mkdir fails if anything already exists at the path, so from here on the staging folder is
    // one this job made.
    if (::mkdir(staging_.c_str(), 0755) != 0) {
        return fail("cannot make " + staging_.string() + ": " + std::strerror(errno));
    }
    // Set only now: fail() removes the staging folder only when this flag says the job created it.
    staged_ = true;
    buffer_.resize(kPieceBytes);
    phase_ = Phase::Write;
    index_ = 0;
}

std::string ZipArchive::makeFolders(const Entry& entry) {
    // For a file the last part is its own name: "a/b/c.txt" needs the folders a and a/b, while the
    // folder entry "a/b/" needs both of its parts.
    const std::size_t folders = entry.directory ? entry.parts.size() : entry.parts.size() - 1;
    std::string relative;
    for (std::size_t k = 0; k < folders; ++k) relative += entry.parts[k] + "/";
    // Entries of one folder usually come together: its folders are made once.
    if (relative == lastFolders_) return {};
    fs::path path = staging_;
    for (std::size_t k = 0; k < folders; ++k) {
        path /= entry.parts[k];
        const Kind kind = kindAt(path);
        if (kind == Kind::Folder) continue;
        // A folder that is already there is fine, since entries share parents. A file there means
        // the archive uses one name both as a file and as a folder, which ends in the error below.
        if (kind == Kind::Missing && ::mkdir(path.c_str(), 0755) == 0) continue;
        if (kind == Kind::Missing || kind == Kind::Unknown) {
            return "cannot make " + path.string() + ": " + std::strerror(errno);
        }
        return path.string() + (kind == Kind::Link ? " is a link" : " is not a folder");
    }
    lastFolders_ = relative;
    return {};
}

// Does one unit per call: makes a folder entry, writes up to 64 KiB of a file, or finishes a file.
// The open zip entry, fd_, writing_ and written_ carry a file over from one call to the next.
void ZipArchive::writePiece() {
    if (index_ == entries_.size()) {
        phase_ = Phase::Plan;
        index_ = 0;
        return;
    }
    const Entry& entry = entries_[index_];
    const auto entryFail = [&](const std::string& text) { fail("entry \"" + entry.name + "\": " + text); };
    const fs::path& path = writing_;

    // No open zip entry means that the entry at index_ has not been started.
    if (!handles_->file) {
        if (const std::string why = makeFolders(entry); !why.empty()) return entryFail(why);
        if (entry.directory) {
            ++index_;
            return;
        }
        writing_ = staging_;
        for (const auto& part : entry.parts) writing_ /= part;
        handles_->file = zip_fopen_index(handles_->zip.get(), entry.index, 0);
        if (!handles_->file) return entryFail(std::string("cannot read: ") + zip_strerror(handles_->zip.get()));
        // O_NOFOLLOW: nothing but this unpack writes here, and a link would still not redirect it.
        fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd_ < 0) return entryFail("cannot write " + path.string() + ": " + std::strerror(errno));
        written_ = 0;
        // The first piece of its content comes with the opening.
    }

    const zip_int64_t n = zip_fread(handles_->file, buffer_.data(), buffer_.size());
    if (n < 0) return entryFail(std::string("cannot read: ") + zip_file_strerror(handles_->file));
    if (n > 0) {
        written_ += static_cast<std::uint64_t>(n);
        // Tested before the write, so the disk never receives more than the declared sizes, which
        // were held to the limit during the check phase.
        if (written_ > entry.size) return entryFail("holds more bytes than it declares");
        // write may take only part of the piece, so the rest is offered again until all n bytes
        // are out.
        for (zip_int64_t done = 0; done < n;) {
            const ssize_t w = ::write(fd_, buffer_.data() + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return entryFail("cannot write " + path.string() + ": " + std::strerror(errno));
            done += w;
        }
        return;
    }
    // Zero bytes read means the end of the entry. An empty file gets here in the same call that
    // opened it.
    handles_->closeFile();
    const int fd = fd_;
    // Forgotten before closing, so that fail() does not close the same descriptor number a second
    // time if close reports an error.
    fd_ = -1;
    if (::close(fd) != 0) return entryFail("cannot write " + path.string() + ": " + std::strerror(errno));
    if (written_ != entry.size) return entryFail("is shorter than it declares");
    ++result_.files;
    ++index_;
}

void ZipArchive::addMove(const std::string& relative) {
    // planned_ filters out repeats while moves_ keeps the order. Many files under one new folder
    // lead to a single move.
    if (planned_.insert(relative).second) moves_.push_back(relative);
}

// Decides for one entry what has to be renamed, without changing the target, so a conflict found
// here ends the job before any move. If the target has a but not a/b, the entry "a/b/c.txt" plans
// the move of a/b, and "a/b/d.txt" then adds nothing.
void ZipArchive::planEntry() {
    if (index_ == entries_.size()) {
        phase_ = Phase::Move;
        index_ = 0;
        return;
    }
    const Entry& entry = entries_[index_++];
    const auto entryFail = [&](const std::string& text) { fail("entry \"" + entry.name + "\": " + text); };
    const std::size_t folders = entry.directory ? entry.parts.size() : entry.parts.size() - 1;
    std::string relative;
    for (std::size_t k = 0; k < folders; ++k) {
        relative += (k ? "/" : "") + entry.parts[k];
        // seen_ remembers for each folder whether the target has it, so entries that share parents
        // look at the disk once.
        auto seen = seen_.find(relative);
        if (seen == seen_.end()) {
            const fs::path path = folder_ / relative;
            const Kind kind = kindAt(path);
            if (kind == Kind::Unknown) {
                return entryFail("cannot look at " + path.string() + ": " + std::strerror(errno));
            }
            if (kind == Kind::Link) return entryFail(path.string() + " is a link");
            if (kind != Kind::Folder && kind != Kind::Missing) return entryFail(path.string() + " is not a folder");
            seen = seen_.emplace(relative, kind == Kind::Folder).first;
        }
        // A folder the target lacks moves over whole, with everything staged in it.
        if (!seen->second) return addMove(relative);
    }
    // All its folders exist in the target already, so there is nothing to move.
    if (entry.directory) return;
    relative += (folders ? "/" : "") + entry.parts.back();
    const fs::path path = folder_ / relative;
    switch (kindAt(path)) {
        case Kind::Missing:
        case Kind::File:
            return addMove(relative);  // a file there is replaced in one rename
        case Kind::Unknown:
            return entryFail("cannot look at " + path.string() + ": " + std::strerror(errno));
        case Kind::Link:
            return entryFail(path.string() + " is a link");
        case Kind::Folder:
            return entryFail(path.string() + " is a folder");
        case Kind::Other:
            return entryFail(path.string() + " is not a file");
    }
}

void ZipArchive::moveOne() {
    if (index_ == moves_.size()) {
        phase_ = Phase::Clean;
        return;
    }
    const std::string& relative = moves_[index_++];
    const fs::path from = staging_ / relative, to = folder_ / relative;
    // Staging inside the target normally keeps both paths on one file system, which rename needs.
    // Moves already made are not undone when a later one fails.
    if (::rename(from.c_str(), to.c_str()) != 0) {
        const std::string why = std::strerror(errno);
        // index_ was already advanced, so it counts the failed move too: if the third rename
        // fails, the message says 2 paths were moved.
        fail("cannot move " + from.string() + " to " + to.string() + ": " + why +
             (index_ > 1 ? " (" + std::to_string(index_ - 1) + " paths already moved)" : ""));
    }
}

// Ends the job from any phase: callers only have to return afterwards, because Done stops step()
// and keeps the destructor from failing the job again. Files are closed before their folder is
// removed, and the result is replaced, so its file count goes back to 0.
void ZipArchive::fail(const std::string& text) {
    handles_->closeFile();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (staged_) FileSystem::removeDirectory(staging_);
    staged_ = false;
    result_ = Result{false, "unzip " + archive_.string() + ": " + text, 0};
    phase_ = Phase::Done;
}

}  // namespace platform
