/*
 * Builds the fixed message boxes and flattens any failure into one text. The builders only fill in
 * text, caption and icon; their cause stays empty until a caller adds one, for instance through
 * WithCause. FailureText is the base form, and FailureShownText calls it and appends the cause.
 */
#include "install/InstallBoxes.h"

namespace boxes {

Box GameNotFound() { return {"error! fifa not found!!", std::nullopt, BoxIcon::None}; }
Box PackUnreadable() { return {"error #0", std::nullopt, BoxIcon::None}; }
Box NoScript() { return {"error #1", std::nullopt, BoxIcon::None}; }
// Shares its first line with NoScript; only the second line tells the two apart.
Box LooseEntryMissing() { return {"error #1\nFile no found in files.data!!!", std::nullopt, BoxIcon::None}; }
Box ArchiveUnopenable() { return {"error opening big!!!", std::nullopt, BoxIcon::None}; }

Box AddEntryMissing(const std::string& path, const std::string& name, const std::string& packPath)
{
    // No blank between "add" and the name, and the pack's path as caption.
    return {path + "\nOperation: add" + name, packPath, BoxIcon::None};
}

Box ReplaceEntryMissing(const std::string& path, const std::string& name)
{
    return {path + "\nOperation: replace\n\t\t\t\t\t\t\tfile not exists in files.data\n" + name, std::nullopt,
            BoxIcon::None};
}

Box EntryNotInArchive(const std::string& path, const std::string& name)
{
    // The path is both caption and first text line, so FailureText gives path, path, name on three
    // lines.
    return {path + "\n" + name, path, BoxIcon::None};
}

Box EntryNameTaken(const std::string& path, const std::string& name)
{
    return {path + "\n" + name + " is there already", path, BoxIcon::None};
}

Box UnsafePath(const std::string& target, const std::string& name)
{
    return {"error! unsafe path in files.data:\n" + target + "\n" + name, std::nullopt, BoxIcon::None};
}

Box ReservedPath(const std::string& target, const std::string& name)
{
    return {"error! reserved path in files.data:\n" + target + "\n" + name, std::nullopt, BoxIcon::None};
}

Box Complete() { return {"Setup complete", std::string("ok"), BoxIcon::Information}; }

}  // namespace boxes

std::string FailureText(const InstallFailure& failure)
{
    if (const auto* file = std::get_if<FileFailure>(&failure))
        return FileErrorBoxText(file->path, file->cause);
    // Cannot throw while the variant has two alternatives; a third would need its own branch
    // above.
    const Box& box = std::get<Box>(failure);
    return (box.caption ? *box.caption + "\n" : std::string()) + box.text;
}

std::string FailureShownText(const InstallFailure& failure)
{
    // Null for a file failure, whose cause FailureText has already included, so nothing is
    // appended twice.
    const Box* box = std::get_if<Box>(&failure);
    return box && !box->cause.empty() ? FailureText(failure) + "\n\n" + box->cause : FailureText(failure);
}
