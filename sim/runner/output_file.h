// A file the runner writes. A regular file (or a name not taken yet) is written under a
// temporary name beside it and renamed over it at commit(), so a run that fails or is
// interrupted leaves an existing file as it was. Anything else (a named pipe, a terminal,
// /dev/null) is opened once and written directly.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace sim {

// A file under a new name beside `beside` ("FOLDER/.NAME.XXXXXX" plus a suffix), removed
// when the object goes, or by a signal once removeTemporariesOnSignal has run.
class TemporaryFile {
public:
    TemporaryFile() = default;
    ~TemporaryFile() { remove(); }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // Creates it with the given mode, open for writing; false with errno set.
    bool create(const std::string& beside, const std::string& suffix, unsigned mode);
    std::FILE* stream() const { return file_; }
    const std::string& path() const { return path_; }
    // Closes the stream; false with errno set when the data did not all reach the file.
    bool close();
    // Gives the name up (the file is kept): after it was renamed into place.
    void release();
    void remove();

private:
    std::FILE* file_ = nullptr;
    std::string path_;
    int slot_ = -1;  // in the table the signal handler reads
};

// A folder under a new name inside `dir` ("DIR/.frames.XXXXXX") for the frames of a run,
// named as frameName() names them and numbered 0, stride, 2 x stride, ... A signal removes
// the frames noted so far and the folder; so does remove().
class TemporaryFrameFolder {
public:
    TemporaryFrameFolder() = default;
    ~TemporaryFrameFolder() { remove(); }
    TemporaryFrameFolder(const TemporaryFrameFolder&) = delete;
    TemporaryFrameFolder& operator=(const TemporaryFrameFolder&) = delete;

    // False with errno set.
    bool create(const std::string& dir, uint64_t stride);
    const std::string& path() const { return path_; }
    // Frame `index` may be in the folder from now on: called before the file is made.
    void note(uint64_t index);
    void remove();

private:
    std::string path_;
    uint64_t stride_ = 1, frames_ = 0;  // 1 + the highest index noted, 0 for none
    int slot_ = -1;
};

// "frame_NNNNNN.png" (six digits or more) into `out`; safe in a signal handler.
constexpr size_t kFrameNameBytes = 32;
void frameName(uint64_t index, char (&out)[kFrameNameBytes]);

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile() { discard(); }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // False with `error` set ("cannot write 'PATH': reason") when it cannot be opened.
    bool open(const std::string& path, std::string& error);
    std::FILE* stream() const { return direct_ ? file_ : temporary_.stream(); }
    const std::string& path() const { return path_; }
    // Where the data goes until commit(): the temporary name, or the path itself.
    const std::string& writePath() const { return direct_ ? path_ : temporary_.path(); }
    bool direct() const { return direct_; }

    // Flushes and closes the stream: the data is then in the temporary, to be put in place
    // by commit() (or written, when direct). False with `error` set on a failure, the
    // temporary then removed.
    bool close(std::string& error);
    // Closes (when still open) and puts the file in place; false with `error` set on a
    // failure, the temporary then removed.
    bool commit(std::string& error);
    // Closes and removes the temporary; an existing file keeps its contents.
    void discard();

private:
    std::FILE* file_ = nullptr;  // when direct
    TemporaryFile temporary_;
    std::string path_;
    bool direct_ = false;
    bool open_ = false;  // from open() to commit() or discard()
};

// Makes SIGINT, SIGTERM and SIGHUP stop the child processes being watched and remove every
// temporary file and frame folder before the process ends. A signal ignored when the
// program started stays ignored.
void removeTemporariesOnSignal();

// A child process that writes a temporary: a signal kills and reaps it before the
// temporaries go. Forget it before it is reaped (e.g. after waitid with WNOWAIT).
void watchChild(pid_t child);
void forgetChild(pid_t child);

// The folder a path names a file in ("." for a bare name).
std::string folderOf(const std::string& path);

// Whether `path` may be written: its folder exists and can be entered, and the path is not
// a folder. Creates nothing. False with `error` set.
bool checkWritable(const std::string& path, std::string& error);

// What a name refers to, to tell names of one file apart: the device and inode of the file
// when it exists (through symbolic links), else those of its folder and the last part of
// the name.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    std::string name;  // empty for a file that exists
    bool characterDevice = false;
    bool operator==(const FileIdentity& o) const {
        return device == o.device && inode == o.inode && name == o.name;
    }
};
// False when neither the file nor its folder can be found.
bool identify(const std::string& path, FileIdentity& out);
// Whether writing one could change the other: the same file, unless both are character
// devices such as /dev/null.
bool clashes(const FileIdentity& a, const FileIdentity& b);

}  // namespace sim
