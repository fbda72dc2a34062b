#pragma once
// Which path a failing file operation names, and with which kind: one table
// for both systems. tests/os_test.cpp runs it on the host and
// tests/win32/os/file_failures_test.cpp under Wine, so the two file layers
// cannot drift apart unseen. No test framework here: the Windows build has
// none.
//
// Every case fails inside a scratch folder holding file.txt and
// folder\inner.txt; paths are spelled as callers spell them, with
// backslashes.

#include <algorithm>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "os/File.h"

namespace file_failures {

struct Case {
    const char* operation;
    std::function<void(const std::string& base)> run;
    const char* named;  // the path the failure names, inside the scratch folder
    FileErrorKind kind;
};

inline const char* KindName(FileErrorKind kind)
{
    switch (kind) {
    case FileErrorKind::Other: return "Other";
    case FileErrorKind::NotFound: return "NotFound";
    case FileErrorKind::AccessDenied: return "AccessDenied";
    case FileErrorKind::SharingViolation: return "SharingViolation";
    case FileErrorKind::DiskFull: return "DiskFull";
    case FileErrorKind::IoError: return "IoError";
    case FileErrorKind::BadFormat: return "BadFormat";
    }
    return "?";
}

// `base` is the scratch folder, ending in a separator.
inline void MakeScratch(const std::string& base)
{
    os::WriteWholeFile("x", 1, base + "file.txt");
    os::CreateFolder(base + "folder");
    os::WriteWholeFile("y", 1, base + "folder\\inner.txt");
}

// A failure names the path the caller passed for what the failing step
// concerns: the name a step makes, replaces or removes, the file it reads,
// the level of a folder path it could not make.
inline std::vector<Case> Cases()
{
    using K = FileErrorKind;
    using B = const std::string&;
    return {
        {"ReadWholeFile of a missing file", [](B b) { os::ReadWholeFile(b + "missing.txt"); }, "missing.txt",
         K::NotFound},
        {"ReadWholeFile in a missing folder", [](B b) { os::ReadWholeFile(b + "missing\\x.big"); },
         "missing\\x.big", K::NotFound},
        {"ReadWholeFile of a folder", [](B b) { os::ReadWholeFile(b + "folder"); }, "folder", K::AccessDenied},
        {"FileSize of a missing file", [](B b) { os::FileSize(b + "missing.txt"); }, "missing.txt", K::NotFound},
        {"FileSize of a folder", [](B b) { os::FileSize(b + "folder"); }, "folder", K::AccessDenied},
        {"WriteWholeFile into a missing folder", [](B b) { os::WriteWholeFile("z", 1, b + "missing\\new.txt"); },
         "missing\\new.txt", K::NotFound},
        {"WriteWholeFile over a folder", [](B b) { os::WriteWholeFile("z", 1, b + "folder"); }, "folder",
         K::AccessDenied},
        {"RenameFile of a missing file", [](B b) { os::RenameFile(b + "missing.txt", b + "renamed.txt"); },
         "renamed.txt", K::NotFound},
        {"RenameFile into a missing folder",
         [](B b) { os::RenameFile(b + "file.txt", b + "missing\\renamed.txt"); }, "missing\\renamed.txt",
         K::NotFound},
        {"RemoveFile of a missing file", [](B b) { os::RemoveFile(b + "missing.txt"); }, "missing.txt",
         K::NotFound},
        {"TryLinkFile of a missing file", [](B b) { os::TryLinkFile(b + "missing.txt", b + "link.txt"); },
         "link.txt", K::NotFound},
        {"TryLinkFile onto an existing name",
         [](B b) { os::TryLinkFile(b + "file.txt", b + "folder\\inner.txt"); }, "folder\\inner.txt", K::Other},
        {"LinkOrCopyFile of a missing file", [](B b) { os::LinkOrCopyFile(b + "missing.txt", b + "copy.txt"); },
         "copy.txt", K::NotFound},
        {"CreateFolder in a missing folder", [](B b) { os::CreateFolder(b + "missing\\sub"); }, "missing\\sub",
         K::NotFound},
        {"CreateFolders through a file", [](B b) { os::CreateFolders(b + "file.txt\\sub\\deeper"); },
         "file.txt\\sub", K::NotFound},
        {"RemoveFolder of a missing folder", [](B b) { os::RemoveFolder(b + "missing"); }, "missing", K::NotFound},
        {"RemoveFolder of a folder with a file in it", [](B b) { os::RemoveFolder(b + "folder"); }, "folder",
         K::Other},
        {"ListFilesUnder a missing folder", [](B b) { os::ListFilesUnder(b + "missing"); }, "missing",
         K::NotFound},
        {"ListFolder of a missing folder", [](B b) { os::ListFolder(b + "missing"); }, "missing", K::NotFound},
        {"FreeSpace in a missing folder", [](B b) { os::FreeSpace(b + "missing\\x.big"); }, "missing\\x.big",
         K::NotFound},
    };
}

// Runs every case in `base` (made with MakeScratch) and reports each way a
// failure differs from the table, one line each.
inline void RunCases(const std::string& base, const std::function<void(const std::string&)>& report)
{
    for (const Case& c : Cases()) {
        const std::string expected = base + c.named;
        try {
            c.run(base);
            report(std::string(c.operation) + ": no error");
        } catch (const FileError& e) {
            if (e.Path() != expected)
                report(std::string(c.operation) + ": names \"" + e.Path() + "\", not \"" + expected + "\" (" +
                       e.Cause() + ")");
            if (e.Kind() != c.kind)
                report(std::string(c.operation) + ": " + KindName(e.Kind()) + ", not " + KindName(c.kind) + " (" +
                       e.Cause() + ")");
        } catch (const std::exception& e) {
            report(std::string(c.operation) + ": not a FileError: " + e.what());
        }
    }

    // A failure foreseen by a check reads as the write itself reports it.
    const std::string path = base + "missing\\new.txt";
    try {
        os::WriteWholeFile("z", 1, path);
        report("WriteWholeFile into a missing folder: no error");
    } catch (const FileError& e) {
        const FileError foreseen = os::WriteErrorFor(path, FileErrorKind::NotFound);
        if (foreseen.Describe() != e.Describe() || foreseen.Kind() != e.Kind())
            report("WriteErrorFor reads \"" + foreseen.Describe() + "\" (" + KindName(foreseen.Kind()) +
                   "), the write \"" + e.Describe() + "\" (" + KindName(e.Kind()) + ")");
    }

    // Nothing failed halfway: the scratch folder is as it was, no temporary left.
    try {
        std::vector<std::string> files = os::ListFilesUnder(base);
        std::sort(files.begin(), files.end());
        if (files != std::vector<std::string>{"file.txt", "folder\\inner.txt"} ||
            os::ReadWholeFile(base + "file.txt") != std::vector<uint8_t>{'x'})
            report("the scratch folder changed");
    } catch (const FileError& e) {
        report("the scratch folder cannot be read: " + e.Describe());
    }
}

}  // namespace file_failures
