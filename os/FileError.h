#pragma once
// The one error type of the file layer. Every failure of a file operation is
// a FileError carrying the path as the caller gave it and the cause in words,
// so whoever reports it can name both.

#include <stdexcept>
#include <string>

enum class FileErrorKind {
    Other,
    NotFound,
    AccessDenied,
    SharingViolation,
    DiskFull,
    IoError,
    BadFormat,  // the file is there and readable, but its contents are wrong
};

class FileError : public std::runtime_error {
public:
    FileError(std::string path, std::string cause, FileErrorKind kind = FileErrorKind::Other)
        : std::runtime_error(cause), path_(std::move(path)), kind_(kind) {}

    const std::string& Path() const { return path_; }
    std::string Cause() const { return what(); }
    FileErrorKind Kind() const { return kind_; }

    // "path: cause", for one-line reports.
    std::string Describe() const { return path_ + ": " + what(); }

private:
    std::string path_;
    FileErrorKind kind_;
};

// Thrown for a file whose layout is wrong; what() is the fault alone
// (for a BIG archive with the wrong magic, exactly "Bad ID").
class FormatError : public FileError {
public:
    FormatError(std::string path, std::string cause)
        : FileError(std::move(path), std::move(cause), FileErrorKind::BadFormat) {}
};
