/*
 * Turns an issue into the text an author reads, with its place in front when it has one;
 * ScriptOrigin::At picks that place, and the other two functions print it.
 */
#include "pack/PackIssue.h"

std::string WhereOf(const PackIssue& issue)
{
    if (issue.line > 0)
        return "line " + std::to_string(issue.line);
    if (issue.record > 0)
        return "record " + std::to_string(issue.record);
    return {};
}

std::string DescribeIssue(const PackIssue& issue)
{
    const std::string where = WhereOf(issue);
    return where.empty() ? issue.text : where + ": " + issue.text;
}

PackIssue ScriptOrigin::At(size_t record, bool error, std::string text) const
{
    // Record 0 and a record past the end of lines_ both leave line and record at 0, so the text
    // stands without a place.
    PackIssue issue;
    issue.error = error;
    issue.text = std::move(text);
    if (record == 0)
        return issue;
    if (lines_.empty())
        issue.record = record;
    else if (record <= lines_.size())
        issue.line = lines_[record - 1];
    return issue;
}
