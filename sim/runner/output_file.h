// A file the runner writes. A regular file (or a name not taken yet) is written under a
// temporary name beside it and renamed over it at commit(), so a run that fails or is
// interrupted leaves an existing file as it was. Anything else (a named pipe, a terminal,
// /dev/null) is opened once and written directly.
#pragma once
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

    // Flushes, closes and puts the file in place; false with `error` set on a failure, the
    // temporary then removed.
    bool commit(std::string& error);
    // Closes and removes the temporary; an existing file keeps its contents.
    void discard();

private:
    std::FILE* file_ = nullptr;  // when direct
    TemporaryFile temporary_;
    std::string path_;
    bool direct_ = false;
};

// Makes SIGINT, SIGTERM and SIGHUP remove every temporary file before the process ends.
void removeTemporariesOnSignal();

// Whether `path` may be written: its folder exists and can be entered, and the path is not
// a folder. Creates nothing. False with `error` set.
bool checkWritable(const std::string& path, std::string& error);

}  // namespace sim
