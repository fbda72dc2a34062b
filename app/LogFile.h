#pragma once
// The file setup.exe's /LOG=FILE names: made afresh when the program
// starts, each line written through to the disk as it comes (UTF-8, CR LF),
// so that a run cut short leaves every line before the cut.

#include <windows.h>

#include <string>

class CLogFile {
public:
    // `path` as the command line gave it; relative to the current folder.
    explicit CLogFile(const std::wstring& path);
    ~CLogFile();
    CLogFile(const CLogFile&) = delete;
    CLogFile& operator=(const CLogFile&) = delete;

    // False when the file could not be made; every line then goes nowhere.
    bool IsOpen() const { return m_file != INVALID_HANDLE_VALUE; }
    // False once a write has failed.
    bool Good() const { return IsOpen() && m_good; }

    // One thread at a time: the start-up's, then each run's own.
    void Line(const std::string& utf8);

private:
    HANDLE m_file;
    bool m_good = true;
};
