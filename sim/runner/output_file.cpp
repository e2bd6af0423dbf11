/*
 * Writes output files so that a failed or interrupted run leaves no partial result. A regular or
 * new target is written to a hidden temporary beside it and renamed over it on commit, while an
 * existing non-regular target is written in place. Temporaries and frame folders are registered in
 * fixed slots that a signal handler reads without locks. On SIGINT, SIGTERM or SIGHUP the handler
 * kills the watched children, removes the registered files and frame images, then re-raises the
 * signal.
 */
#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace sim {

namespace {

// What the signal handler removes: fixed storage in chunks that are only ever added, read
// without locks.
constexpr int kSlots = 64;
constexpr size_t kNameBytes = 4096;
enum SlotUse : int { kFree, kFile, kFrameFolder };
struct Slot {
    std::atomic<int> use{kFree};
    char name[kNameBytes];
    std::atomic<uint64_t> stride{1}, frames{0};  // of a frame folder
};
struct Chunk {
    Slot slots[kSlots];
    std::atomic<Chunk*> next{nullptr};
};
// Later chunks hang off next and are never freed, so every pointer the handler follows stays
// valid.
Chunk g_slots;
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<uint64_t>::is_always_lock_free &&
                  std::atomic<Chunk*>::is_always_lock_free,
              "read in a signal handler");

// Children writing temporaries, stopped first.
constexpr int kChildren = 8;
std::atomic<pid_t> g_children[kChildren];
static_assert(std::atomic<pid_t>::is_always_lock_free, "read in a signal handler");

Slot* slotAt(int index) {
    Chunk* chunk = &g_slots;
    // Walks one chunk per kSlots: index 130 is slot 2 of the third chunk. The index must come from
    // registerSlot, so those chunks exist.
    for (; index >= kSlots; index -= kSlots) chunk = chunk->next.load();
    return &chunk->slots[index];
}

// A slot holding `name` for the handler; its index, or -1 when the name is too long.
int registerSlot(const std::string& name, SlotUse use, uint64_t stride) {
    // The name and its terminator must fit. On -1 the file still works, but a signal does not
    // remove it.
    if (name.size() >= kNameBytes) return -1;
    int index = 0;
    for (Chunk* chunk = &g_slots;; chunk = chunk->next.load()) {
        for (Slot& slot : chunk->slots) {
            if (slot.use.load() == kFree) {
                std::memcpy(slot.name, name.c_str(), name.size() + 1);
                slot.stride = stride;
                slot.frames = 0;
                // use is stored after the name, stride and frames, so the handler, which tests use
                // first, sees a complete slot.
                slot.use = use;
                return index;
            }
            ++index;
        }
        // When the last chunk is full a new one is linked in and the scan goes on; index keeps
        // counting across chunks.
        if (!chunk->next.load()) chunk->next = new Chunk;  // kept for the rest of the run
    }
}

void freeSlot(int& index) {
    if (index >= 0) slotAt(index)->use = kFree;
    // The caller's index is set to -1, so freeing it again does nothing.
    index = -1;
}

// Appends `text` to `out` at `at`; safe in a signal handler. False when it does not fit.
bool append(char* out, size_t size, size_t& at, const char* text) {
    for (; *text; ++text) {
        if (at + 1 >= size) return false;
        out[at++] = *text;
    }
    out[at] = '\0';
    return true;
}

void removeFrameFolder(const Slot& slot) {
    // Both values are loaded once, so the loop runs on one consistent pair even if note updates
    // the slot meanwhile.
    const uint64_t stride = slot.stride, frames = slot.frames;
    char path[kNameBytes];
    size_t folder = 0;
    if (!append(path, sizeof path, folder, slot.name) || !append(path, sizeof path, folder, "/")) return;
    // Tries the same indices that TemporaryFrameFolder::remove walks: stride 3 with frames 8 tries
    // 0, 3 and 6.
    for (uint64_t index = 0; index < frames; index += stride) {
        char name[kFrameNameBytes];
        frameName(index, name);
        size_t at = folder;
        if (append(path, sizeof path, at, name)) unlink(path);
    }
    rmdir(slot.name);
}

void onSignal(int sig) {
    // Children are killed and reaped before any file is removed, so none can still be writing into
    // a temporary.
    for (std::atomic<pid_t>& child : g_children) {
        const pid_t pid = child.load();
        if (pid <= 0) continue;
        kill(pid, SIGKILL);
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    for (Chunk* chunk = &g_slots; chunk; chunk = chunk->next.load())
        for (const Slot& slot : chunk->slots) {
            const int use = slot.use.load();
            if (use == kFile) unlink(slot.name);
            if (use == kFrameFolder) removeFrameFolder(slot);
        }
    // Restoring the default action before re-raising ends the process with the signal's usual
    // status.
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

std::string reason(const std::string& path, int error) {
    return "cannot write '" + path + "': " + std::strerror(error);
}

mode_t newFileMode() {
    // The umask can only be read by setting it, so it is put back at once; a mask of 022 gives
    // 0644.
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

}  // namespace

std::string folderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool checkWritable(const std::string& path, std::string& error) {
    if (path.empty()) {
        error = "an empty file name";
        return false;
    }
    struct stat st;
    if (stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            error = reason(path, EISDIR);
            return false;
        }
        if (access(path.c_str(), W_OK) != 0) {
            error = reason(path, errno);
            return false;
        }
        // A writable device or FIFO is written in place, so its folder does not matter. A regular
        // or missing target needs a writable, searchable folder for the temporary and the rename.
        if (!S_ISREG(st.st_mode)) return true;  // written directly
    } else if (errno != ENOENT) {
        error = reason(path, errno);
        return false;
    }
    const std::string folder = folderOf(path);
    if (stat(folder.c_str(), &st) != 0) {
        error = reason(path, errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        error = reason(path, ENOTDIR);
        return false;
    }
    if (access(folder.c_str(), W_OK | X_OK) != 0) {
        error = reason(path, errno);
        return false;
    }
    return true;
}

bool TemporaryFile::create(const std::string& beside, const std::string& suffix, unsigned mode) {
    remove();
    const size_t slash = beside.find_last_of('/');
    const std::string base = slash == std::string::npos ? beside : beside.substr(slash + 1);
    // Short enough beside a name of the longest length a folder takes.
    std::string name = folderOf(beside) + "/." + base.substr(0, 200) + ".XXXXXX" + suffix;
    // The suffix length keeps mkostemps from treating the suffix as part of the XXXXXX template,
    // and O_CLOEXEC keeps child processes from inheriting the descriptor.
    const int fd = mkostemps(name.data(), int(suffix.size()), O_CLOEXEC);
    if (fd < 0) return false;
    path_ = name;
    // Registered right after creation, so from here on a signal removes the file.
    slot_ = registerSlot(name, kFile, 1);
    // mkostemps creates the file with mode 0600, so the wanted mode is set explicitly.
    if (fchmod(fd, mode_t(mode)) != 0 || !(file_ = fdopen(fd, "wb"))) {
        const int error = errno;
        // Once fdopen has succeeded, the FILE owns the descriptor, so it is closed by hand only
        // when fdopen failed.
        if (!file_) ::close(fd);
        remove();
        errno = error;
        return false;
    }
    return true;
}

bool TemporaryFile::close() {
    if (!file_) return true;
    int error = 0;
    // Both steps are tried, the first error is kept, and errno is 0 on success.
    if (std::fflush(file_) != 0) error = errno;
    if (std::fclose(file_) != 0 && !error) error = errno;
    file_ = nullptr;
    errno = error;
    return error == 0;
}

void TemporaryFile::release() {
    // Leaves the file on disk and only stops tracking it, which a committed temporary needs
    // because it now is the target.
    close();
    freeSlot(slot_);
    path_.clear();
}

void TemporaryFile::remove() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    if (!path_.empty()) unlink(path_.c_str());
    release();
}

bool OutputFile::open(const std::string& path, std::string& error) {
    discard();
    path_ = path;
    struct stat st;
    const bool exists = stat(path.c_str(), &st) == 0;
    if (!exists && errno != ENOENT) {
        error = reason(path, errno);
        return false;
    }
    if (exists && S_ISDIR(st.st_mode)) {
        error = reason(path, EISDIR);
        return false;
    }
    // An existing non-regular target, such as a device or a FIFO, cannot be replaced by a rename,
    // so it is opened in place; glibc's "e" flag sets close-on-exec.
    direct_ = exists && !S_ISREG(st.st_mode);
    if (direct_) {
        file_ = std::fopen(path.c_str(), "wbe");
        if (!file_) {
            error = reason(path, errno);
            return false;
        }
        open_ = true;
        return true;
    }
    // The mode a new file would get, or the one the file it replaces has.
    if (!temporary_.create(path, "", exists ? (st.st_mode & 07777) : newFileMode())) {
        error = reason(path, errno);
        return false;
    }
    open_ = true;
    return true;
}

bool OutputFile::close(std::string& error) {
    int failure = 0;
    if (!open_) {
        failure = EBADF;
    } else if (direct_) {
        if (file_) {
            if (std::fflush(file_) != 0) failure = errno;
            if (std::fclose(file_) != 0 && !failure) failure = errno;
            file_ = nullptr;
        }
    } else if (!temporary_.close()) {
        failure = errno;
    }
    // A failed close discards the temporary. A successful one leaves open_ set, so commit can
    // still rename.
    if (failure) {
        error = reason(path_, failure);
        discard();
        return false;
    }
    return true;
}

bool OutputFile::commit(std::string& error) {
    if (!close(error)) return false;
    // The rename replaces the target in one step; a direct file needs nothing more.
    if (!direct_ && std::rename(temporary_.path().c_str(), path_.c_str()) != 0) {
        error = reason(path_, errno);
        discard();
        return false;
    }
    temporary_.release();
    open_ = false;
    return true;
}

void OutputFile::discard() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    temporary_.remove();
    open_ = false;
}

bool TemporaryFrameFolder::create(const std::string& dir, uint64_t stride) {
    remove();
    std::string name = dir + "/.frames.XXXXXX";
    if (!mkdtemp(name.data())) return false;
    path_ = name;
    // A stride of 0 becomes 1, so the removal loops always advance.
    stride_ = stride ? stride : 1;
    slot_ = registerSlot(name, kFrameFolder, stride_);
    return true;
}

void TemporaryFrameFolder::note(uint64_t index) {
    // frames_ tracks the highest index + 1 seen: note(9) then note(5) leaves 10. The value is
    // published to the slot for the handler.
    if (index < frames_) return;
    frames_ = index + 1;
    if (slot_ >= 0) slotAt(slot_)->frames = frames_;
}

void TemporaryFrameFolder::remove() {
    if (path_.empty()) return;
    for (uint64_t index = 0; index < frames_; index += stride_) {
        char name[kFrameNameBytes];
        frameName(index, name);
        unlink((path_ + "/" + name).c_str());
    }
    rmdir(path_.c_str());
    freeSlot(slot_);
    path_.clear();
    frames_ = 0;
}

void frameName(uint64_t index, char (&out)[kFrameNameBytes]) {
    char digits[24];
    int n = 0;
    do {
        digits[n++] = char('0' + index % 10);
        index /= 10;
    } while (index > 0 || n < 6);
    size_t at = 0;
    out[0] = '\0';
    append(out, sizeof out, at, "frame_");
    while (n > 0) out[at++] = digits[--n];
    out[at] = '\0';
    append(out, sizeof out, at, ".png");
}

void removeTemporariesOnSignal() {
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction now;
        // A signal that is already ignored stays ignored.
        if (sigaction(sig, nullptr, &now) == 0 && now.sa_handler == SIG_IGN) continue;  // e.g. under nohup
        struct sigaction handler = {};
        handler.sa_handler = onSignal;
        sigemptyset(&handler.sa_mask);
        sigaction(sig, &handler, nullptr);
    }
}

void watchChild(pid_t child) {
    for (std::atomic<pid_t>& slot : g_children) {
        pid_t free = 0;
        // Claims the first empty slot; when all eight are taken, the child is not watched.
        if (slot.compare_exchange_strong(free, child)) return;
    }
}

void forgetChild(pid_t child) {
    for (std::atomic<pid_t>& slot : g_children) {
        pid_t watched = child;
        // Clears every slot that holds this pid.
        slot.compare_exchange_strong(watched, 0);
    }
}

bool identify(const std::string& path, FileIdentity& out) {
    struct stat st;
    out = FileIdentity();
    if (stat(path.c_str(), &st) == 0) {
        out.characterDevice = S_ISCHR(st.st_mode);
    } else {
        const size_t slash = path.find_last_of('/');
        out.name = slash == std::string::npos ? path : path.substr(slash + 1);
        // For a missing file, the identity is the folder's device and inode together with the
        // file's name.
        if (stat(folderOf(path).c_str(), &st) != 0) return false;
    }
    out.device = st.st_dev;
    out.inode = st.st_ino;
    return true;
}

bool clashes(const FileIdentity& a, const FileIdentity& b) {
    // Two character devices never clash, so the same device node, such as a terminal, may be named
    // for several outputs.
    return a == b && !(a.characterDevice && b.characterDevice);
}

}  // namespace sim
