#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace sim {

namespace {

// Temporaries the signal handler removes: fixed storage, read without locks.
constexpr int kSlots = 64;
constexpr size_t kNameBytes = 4096;
char g_names[kSlots][kNameBytes];
volatile sig_atomic_t g_used[kSlots];

int registerTemporary(const std::string& name) {
    if (name.size() >= kNameBytes) return -1;
    for (int i = 0; i < kSlots; ++i)
        if (!g_used[i]) {
            std::memcpy(g_names[i], name.c_str(), name.size() + 1);
            g_used[i] = 1;
            return i;
        }
    return -1;
}

void onSignal(int sig) {
    for (int i = 0; i < kSlots; ++i)
        if (g_used[i]) unlink(g_names[i]);
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

std::string folderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string reason(const std::string& path, int error) {
    return "cannot write '" + path + "': " + std::strerror(error);
}

mode_t newFileMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

}  // namespace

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
    const int fd = mkostemps(name.data(), int(suffix.size()), O_CLOEXEC);
    if (fd < 0) return false;
    path_ = name;
    slot_ = registerTemporary(name);
    if (fchmod(fd, mode_t(mode)) != 0 || !(file_ = fdopen(fd, "wb"))) {
        const int error = errno;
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
    if (std::fflush(file_) != 0) error = errno;
    if (std::fclose(file_) != 0 && !error) error = errno;
    file_ = nullptr;
    errno = error;
    return error == 0;
}

void TemporaryFile::release() {
    close();
    if (slot_ >= 0) g_used[slot_] = 0;
    slot_ = -1;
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
    direct_ = exists && !S_ISREG(st.st_mode);
    if (direct_) {
        file_ = std::fopen(path.c_str(), "wbe");
        if (!file_) {
            error = reason(path, errno);
            return false;
        }
        return true;
    }
    // The mode a new file would get, or the one the file it replaces has.
    if (!temporary_.create(path, "", exists ? (st.st_mode & 07777) : newFileMode())) {
        error = reason(path, errno);
        return false;
    }
    return true;
}

bool OutputFile::commit(std::string& error) {
    int failure = 0;
    if (direct_) {
        if (!file_) {
            failure = EBADF;
        } else {
            if (std::fflush(file_) != 0) failure = errno;
            if (std::fclose(file_) != 0 && !failure) failure = errno;
            file_ = nullptr;
        }
    } else if (temporary_.path().empty()) {
        failure = EBADF;
    } else if (!temporary_.close() || std::rename(temporary_.path().c_str(), path_.c_str()) != 0) {
        failure = errno;
    }
    if (failure) {
        error = reason(path_, failure);
        discard();
        return false;
    }
    temporary_.release();
    return true;
}

void OutputFile::discard() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    temporary_.remove();
}

void removeTemporariesOnSignal() {
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) std::signal(sig, onSignal);
}

}  // namespace sim
