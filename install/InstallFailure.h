#pragma once
// How an install ends when it does not complete: a message box with its
// fixed text, or a file error naming the file and the system's cause. One
// value, made where the failure is found (the plan, the run, the file
// layer) and shown as it is by the window or the console; nothing on the
// way turns it into a string and back.

#include <optional>
#include <string>
#include <variant>

#include "os/FileError.h"

enum class BoxIcon { None, Information, Stop };

// A box with an OK button. No caption means the application's name.
// `text` is the installer's own, word for word; `cause` one line that says
// which file is wrong and how (empty for a box that ends well), shown after
// the text and an empty line: players know the text, but it seldom says
// what to mend.
struct Box {
    std::string text;
    std::optional<std::string> caption;
    BoxIcon icon = BoxIcon::None;
    std::string cause = {};
};

// What the box shows: its text, then, after an empty line, its cause.
inline std::string BoxShownText(const Box& box)
{
    return box.cause.empty() ? box.text : box.text + "\n\n" + box.cause;
}

inline Box WithCause(Box box, std::string cause)
{
    box.cause = std::move(cause);
    return box;
}

// A file error nobody tested for: the standard file-error box (stop icon,
// the application's name as caption).
struct FileFailure {
    std::string path;
    std::string cause;
};

using InstallFailure = std::variant<Box, FileFailure>;

inline FileFailure FailureOf(const FileError& error) { return {error.Path(), error.Cause()}; }

// The text of the file-error box: the file and the cause, in the words the
// window and the command line share.
inline std::string FileErrorBoxText(const std::string& path, const std::string& cause)
{
    return "A file error occurred with " + (path.empty() ? std::string("an unnamed file") : path) +
           ":\n" + cause;
}

// The failure as one text: a box's caption on a line of its own, then its
// text; a file error in the box's words. FailureText leaves a box's cause
// out, for a message that gives its own; FailureShownText has it as the box
// shows it.
std::string FailureText(const InstallFailure& failure);
std::string FailureShownText(const InstallFailure& failure);
