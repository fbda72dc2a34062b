#include "app/LogFile.h"

CLogFile::CLogFile(const std::wstring& path)
    : m_file(::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr)) {}

CLogFile::~CLogFile() {
    if (IsOpen()) ::CloseHandle(m_file);
}

void CLogFile::Line(const std::string& utf8) {
    if (!IsOpen()) return;
    const std::string line = utf8 + "\r\n";
    DWORD written = 0;
    if (!::WriteFile(m_file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr) ||
        written != line.size())
        m_good = false;
}
