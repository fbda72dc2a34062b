// The install run end to end on small game folders: the order of its steps,
// its boxes, its progress and what it leaves on disk.
#include <gtest/gtest.h>

#include "InstallFixtures.h"
#include "install/InstallRun.h"

using namespace fixtures;
namespace fs = std::filesystem;

namespace {

// Runs RunInstall on small temporary game folders and checks three things: the sequence of
// interface events, the text of the closing box, and the files left behind. A test writes archives
// into the game's data folder, builds files.data with MakePack or WriteBig, calls Run, and then
// reads ui and the disk. The event lists fix the order of the work: records are checked, archives
// and index are staged, the journal is written, and only then are game files replaced. Failing
// runs are compared with a snapshot of the game folder taken beforehand. The request and the
// record list are kept between runs of one test.
class InstallRunTest : public ::testing::Test {
protected:
    // Only the paths are set here. The pack does not exist until a test writes it, which the "no
    // pack" case relies on, and it lies outside the game folder, so writing it never shows in a
    // game snapshot.
    void SetUp() override
    {
        fs::create_directories(game.Path() / "data");
        request.gameFolder = game.Str();
        request.packPath = (packFolder.Path() / "files.data").string();
    }

    // Puts the script in front of the given entries and writes the pack anew, so a second call in
    // one test replaces the first pack entirely. The entries are taken by value because the script
    // is inserted into them.
    void MakePack(const std::vector<Rec>& recs, NamedBytes entries, const std::string& scriptName = "install.exec")
    {
        entries.insert(entries.begin(), {scriptName, Script(recs)});
        WriteBig(request.packPath, entries);
    }

    // Uses a new recorder for each run and copies its results into ui, so ui describes the last
    // run only. The record list is passed in as the previous run left it.
    InstallOutcome Run()
    {
        RecordingUi recorder;
        const InstallOutcome outcome = RunInstall(request, records, recorder);
        ui = recorder;
        return outcome;
    }

    std::string Data(const std::string& name) const { return (game.Path() / "data" / name).string(); }

    TempFolder game, packFolder;
    InstallRequest request;
    InstallRecordList records;
    // The part of a RecordingUi that the tests read after Run has returned. The copying is done
    // field by field, so a field added here has to be added to the assignment too, or it keeps its
    // default.
    struct Seen {
        std::vector<std::string> events;
        std::string boxText;
        std::optional<std::string> boxCaption;
        BoxIcon boxIcon = BoxIcon::None;
        std::string fileErrorPath, fileErrorCause;
        Seen& operator=(const RecordingUi& r)
        {
            events = r.events;
            boxText = r.boxText;
            boxCaption = r.boxCaption;
            boxIcon = r.boxIcon;
            fileErrorPath = r.fileErrorPath;
            fileErrorCause = r.fileErrorCause;
            return *this;
        }
    } ui;
};

using Events = std::vector<std::string>;

TEST_F(InstallRunTest, EmptyGameFolderTouchesNothing)
{
    // The pack has not been written either, yet the box speaks of the game: the folder is checked
    // before the pack is opened.
    request.gameFolder.clear();
    EXPECT_EQ(Run(), InstallOutcome::Failed);
    EXPECT_EQ(ui.events, Events{"box"});
    ExpectBox(ui.boxText, "error! fifa not found!!", {"no game folder"});
    EXPECT_FALSE(ui.boxCaption);
    EXPECT_EQ(ui.boxIcon, BoxIcon::None);
    // Where the lookup looked is the cause, as the lookup said it.
    request.gameNotFound = "HKEY_LOCAL_MACHINE\\SOFTWARE\\EA SPORTS\\FIFA 2005 has no value";
    // With gameNotFound set, its text takes the place of the general "no game folder" as the
    // cause. The box's first line stays the same.
    EXPECT_EQ(Run(), InstallOutcome::Failed);
    ExpectBox(ui.boxText, "error! fifa not found!!", {request.gameNotFound});
}

// "error #0" stands for a pack that is missing or cannot be read as an archive, "error #1" for a
// readable one without a script. The box is the only event, so these checks come before the
// progress window opens.
TEST_F(InstallRunTest, PackProblemsGiveTheirBoxesBeforeAnyProgress)
{
    struct Case {
        const char* what;
        std::function<void()> make;
        const char* box;
        std::vector<std::string> cause;
    };
    const std::string pack = request.packPath;
    const std::string folder = packFolder.Path().string() + "/";
    // The damaged archive's cause is the reader's own words, as `pack check` gives them.
    const Bytes cut = [] {
        const std::string path = (fs::temp_directory_path() / "bigpatch-cut-pack.big").string();
        // A sound archive is written first and then loses its last 10 bytes. Its header stays
        // whole and the damage shows only when entry 0 is measured against the file's size, unlike
        // the "damaged pack" case, which already ends inside the header.
        WriteBig(path, {{"install.exec", Bytes(402, 0)}});
        Bytes whole = ReadFile(path);
        fs::remove(path);
        whole.resize(whole.size() - 10);
        return whole;
    }();
    const Case cases[] = {
        {"no pack", [] {}, "error #0", {pack + ": not found in " + folder}},
        {"not a BIG archive", [&] { WriteFile(pack, B("this is no archive")); }, "error #0",
         {pack + ": not a BIG archive"}},
        {"a folder", [&] { fs::create_directory(pack); }, "error #0", {pack + ": a folder, not a BIG archive"}},
        {"damaged pack", [&] { WriteFile(pack, B("BIGF\0\0\0\0\0\0\0\x05")); }, "error #0",
         {pack + ": damaged BIG archive: the file ends inside the header"}},
        {"cut short", [&] { WriteFile(pack, cut); }, "error #0",
         {pack + ": damaged BIG archive: entry 0 (\"install.exec\")", "reaches past the end of the file"}},
        {"no script", [&] { WriteBig(pack, {{"other.txt", B("x")}}); }, "error #1",
         {pack + " has no entry \"install.exec\""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the previous case left, which may be a folder, hence remove_all. It also
        // makes "no pack" true for the case that creates nothing.
        fs::remove_all(pack);
        c.make();
        const auto before = Snapshot(game.Path());
        EXPECT_EQ(Run(), InstallOutcome::Failed);
        EXPECT_EQ(ui.events, Events{"box"});
        ExpectBox(ui.boxText, c.box, c.cause);
        EXPECT_FALSE(ui.boxCaption);
        EXPECT_EQ(Snapshot(game.Path()), before);
    }
}

// 401 bytes are too few for one record, so the script counts as empty and not as damaged. The run
// still completes, with a range of 4: no records plus the four closing steps.
TEST_F(InstallRunTest, ScriptShorterThanARecordOnlyRebuildsTheIndex)
{
    WriteBig(request.packPath, {{"INSTALL.EXEC", Bytes(401, 1)}});  // the lookup ignores case
    EXPECT_EQ(Run(), InstallOutcome::Complete);
    // No archive to index: the bar goes from the records straight to the
    // index staged, before the journal says the swaps begin.
    EXPECT_EQ(ui.events, (Events{"progress Wait, installing...", "range 4", "journal", "stage", "pos 2", "journal",
                                 "replace fifa.fat", "pos 3", "journal", "pos 4", "destroy", "box"}));
    EXPECT_EQ(ui.boxText, "Setup complete");
    EXPECT_EQ(ui.boxCaption, std::string("ok"));
    EXPECT_EQ(ui.boxIcon, BoxIcon::Information);
    // The index is written even though the data folder holds no archive at all.
    EXPECT_EQ(fs::file_size(game.Path() / "data" / "fifa.fat"), 1612u);
}

TEST_F(InstallRunTest, ConsecutiveRecordsShareOneOpenArchive)
{
    WriteBig(Data("a.big"), {{"old.txt", B("old")}});
    WriteBig(Data("b.big"), {{"x.fsh", B("xxxx")}});
    // Records 1 to 3 name the same target and are worked on in one open archive. Record 4 names
    // another, which is what closes a.big and stages it. X.FSH has to match x.fsh in the archive
    // without regard to case.
    MakePack({{"one.txt", "data\\a.big", 1, 0}, {"two.txt", "data\\a.big", 1, 0},
              {"three.txt", "data\\a.big", 1, 0}, {"X.FSH", "data\\b.big", 1, 1}},
             {{"one.txt", B("1")}, {"two.txt", B("22")}, {"three.txt", B("333")}, {"X.FSH", B("new x")}});
    EXPECT_EQ(Run(), InstallOutcome::Complete);
    // Each step comes before its record's work; each archive is written once,
    // with its header file, after the last record of its group, beside the
    // game; the index is staged after them. Only then, after the journal,
    // do the files take their places, the index last.
    EXPECT_EQ(ui.events, (Events{"progress Wait, installing...", "range 8", "journal", "step", "step", "step",
                                 "stage", "stage", "step", "stage", "stage", "stage", "pos 6", "journal",
                                 "replace a.big", "replace a.bh", "replace b.big", "replace b.bh",
                                 "replace fifa.fat", "pos 7", "journal", "pos 8", "destroy", "box"}));
    // Added entries go behind the existing one, in the order of the script.
    EXPECT_EQ(ReadBig(Data("a.big")), (NamedBytes{{"old.txt", B("old")}, {"one.txt", B("1")},
                                                  {"two.txt", B("22")}, {"three.txt", B("333")}}));
    EXPECT_EQ(ReadBig(Data("b.big")), (NamedBytes{{"X.FSH", B("new x")}}));
    // The header file takes 16 bytes plus 8 per entry. With old.txt and the three added files that
    // is 16 + 8 * 4 = 48.
    EXPECT_EQ(ReadFile(Data("a.bh")).size(), 16u + 8 * 4);
}

// The four steps past the records follow the work they stand for: half the
// index read, the index staged, every file in place, the install recorded;
// the bar moves while the index is read.
TEST_F(InstallRunTest, TheStepsPastTheRecordsFollowTheIndexAndTheSwaps)
{
    // The names matter: these archives are read for the index, which gives the halfway position.
    // In the test with a.big and b.big that position is absent and the bar goes from the records
    // straight to the staged index.
    WriteBig(Data("zdata_01.big"), {{"kit.fsh", B("kit")}, {"ball.fsh", B("ball")}});
    WriteBig(Data("zdata_02.big"), {{"player.fsh", B("player")}});
    MakePack({{"new.fsh", "data\\zdata_01.big", 1, 0}}, {{"new.fsh", B("new")}});
    EXPECT_EQ(Run(), InstallOutcome::Complete);
    // The archive and its header staged, the index read from it (half of
    // it, then all) and staged, and only then anything in the game moves.
    EXPECT_EQ((Events(ui.events.begin() + 4, ui.events.end())),
              (Events{"stage", "stage", "pos 2", "stage", "pos 3", "journal", "replace zdata_01.big",
                      "replace zdata_01.bh", "replace fifa.fat", "pos 4", "journal", "pos 5", "destroy", "box"}));
    EXPECT_EQ(ui.events[1], "range 5");
}

// The third record returns to a.big after b.big has closed it. It has to start from the copy
// staged by the first group, because the game's own a.big is still unchanged and 1.txt would be
// lost.
TEST_F(InstallRunTest, SeparatedGroupsReadWhatTheEarlierGroupWrote)
{
    WriteBig(Data("a.big"), {});
    WriteBig(Data("b.big"), {});
    MakePack({{"1.txt", "data\\a.big", 1, 0}, {"2.txt", "data\\b.big", 1, 0}, {"3.txt", "data\\a.big", 1, 0}},
             {{"1.txt", B("1")}, {"2.txt", B("2")}, {"3.txt", B("3")}});
    EXPECT_EQ(Run(), InstallOutcome::Complete);
    EXPECT_EQ(ReadBig(Data("a.big")), (NamedBytes{{"1.txt", B("1")}, {"3.txt", B("3")}}));
    // a.big is written beside the game twice (with its header), b.big once,
    // then the index; each file is put in place once.
    EXPECT_EQ(std::count(ui.events.begin(), ui.events.end(), "stage"), 7);
    EXPECT_EQ(std::count(ui.events.begin(), ui.events.end(), "replace a.big"), 1);
}

// Targets are compared letter by letter when records are grouped, but both spellings lead to the
// same file. The second group must therefore pick up the staged result of the first, and the file
// is put in place under the spelling that came first.
TEST_F(InstallRunTest, TargetsDifferingInCaseAreDifferentGroups)
{
    WriteBig(Data("a.big"), {});
    MakePack({{"1.txt", "data\\A.big", 1, 0}, {"2.txt", "data\\a.big", 1, 0}},
             {{"1.txt", B("1")}, {"2.txt", B("2")}});
    EXPECT_EQ(Run(), InstallOutcome::Complete);
    // Written back after the first record and read again for the second
    // (two archives and two header files written, then the index); the one
    // file is put in place once.
    EXPECT_EQ(ReadBig(Data("a.big")), (NamedBytes{{"1.txt", B("1")}, {"2.txt", B("2")}}));
    // Leaves out the first two events (progress, range) and the last three (the final position,
    // destroy, box). With two records the index is staged at 2 + 2 = 4 and the files are in place
    // at 5.
    EXPECT_EQ((Events(ui.events.begin() + 2, ui.events.end() - 3)),
              (Events{"journal", "step", "stage", "stage", "step", "stage", "stage", "stage", "pos 4", "journal",
                      "replace A.big", "replace A.bh", "replace fifa.fat", "pos 5", "journal"}));
}

// The pack is searched without regard to case, so SAME.txt finds the pack's same.txt. The archive
// is not searched for an add: the old entry stays first and a second one, differing only in case,
// is appended.
TEST_F(InstallRunTest, AddKeepsAnExistingEntryOfTheSameName)
{
    WriteBig(Data("a.big"), {{"same.txt", B("old")}});
    MakePack({{"SAME.txt", "data\\a.big", 1, 0}}, {{"same.txt", B("new")}});
    EXPECT_EQ(Run(), InstallOutcome::Complete);
    // The added entry is named as the script spells it.
    EXPECT_EQ(ReadBig(Data("a.big")), (NamedBytes{{"same.txt", B("old")}, {"SAME.txt", B("new")}}));
}

TEST_F(InstallRunTest, ReplaceTakesThePacksNameAndKeepsThePlace)
{
    // The replaced entry lies between two others and its new content is longer than the old. The
    // check therefore also shows that "last" can still be read after the data before it has grown.
    WriteBig(Data("a.big"), {{"first", B("1")}, {"data.txt", B("old")}, {"last", B("9")}});
    MakePack({{"DATA.TXT", "data\\a.big", 1, 1}}, {{"Data.txt", B("much longer")}});
    EXPECT_EQ(Run(), InstallOutcome::Complete);
    EXPECT_EQ(ReadBig(Data("a.big")),
              (NamedBytes{{"first", B("1")}, {"Data.txt", B("much longer")}, {"last", B("9")}}));
}

TEST_F(InstallRunTest, LooseFilesLandAtGameFolderPlusTargetPlusName)
{
    fs::create_directories(game.Path() / "docs");
    WriteFile(game.Path() / "docs" / "readme.txt", B("old"));
    // The path is the plain joining of game folder, target and name, so "docs" without a backslash
    // gives docsreadme.txt beside the folder. The second record has operation 7 and is copied all
    // the same: the operation plays no part for loose files.
    MakePack({{"README.TXT", "", 0, 0}, {"readme.txt", "docs", 0, 7}, {"readme.txt", "docs\\", 0, 0}},
             {{"readme.txt", B("hello")}});
    EXPECT_EQ(Run(), InstallOutcome::Complete);
    EXPECT_EQ(ReadFile(game.Path() / "readme.txt"), B("hello"));       // the pack's spelling
    EXPECT_EQ(ReadFile(game.Path() / "docsreadme.txt"), B("hello"));   // no separator inserted
    EXPECT_EQ(ReadFile(game.Path() / "docs" / "readme.txt"), B("hello"));
}

TEST_F(InstallRunTest, LooseFileIntoAMissingFolderIsAFileError)
{
    MakePack({{"a.txt", "nowhere\\", 0, 0}}, {{"a.txt", B("a")}});
    EXPECT_EQ(Run(), InstallOutcome::Failed);
    // Found by the check before any record's work.
    EXPECT_EQ(ui.events, (Events{"progress Wait, installing...", "range 5", "destroy", "file error"}));
    // The path is reported in the script's spelling, backslash included, not as the path the
    // system would use.
    EXPECT_EQ(ui.fileErrorPath, game.Str() + "nowhere\\a.txt");
    EXPECT_FALSE(ui.fileErrorCause.empty());
    // A missing target folder is not created on the way.
    EXPECT_FALSE(fs::exists(game.Path() / "nowhere"));
}

TEST_F(InstallRunTest, OtherOperationsChangeNothingButEndAKeptGroup)
{
    WriteBig(Data("a.big"), {});
    WriteBig(Data("b.big"), {});
    const auto bBefore = ReadFile(Data("b.big"));
    // Operation 2 on a.big leaves the open archive alone, so a.big is staged only after the second
    // step. Operation 200 names b.big, and that change of target closes a.big. Neither x nor y is
    // in the pack, which is no error because nothing is looked up for them.
    MakePack({{"1.txt", "data\\a.big", 1, 0}, {"x", "data\\a.big", 1, 2},
              {"y", "data\\b.big", 1, 200}},
             {{"1.txt", B("1")}});
    EXPECT_EQ(Run(), InstallOutcome::Complete);
    EXPECT_EQ(ui.events, (Events{"progress Wait, installing...", "range 7", "journal", "step", "step", "stage",
                                 "stage", "step", "stage", "pos 5", "journal", "replace a.big", "replace a.bh",
                                 "replace fifa.fat", "pos 6", "journal", "pos 7", "destroy", "box"}));
    // A record without an operation to carry out does not cause its archive to be written back, so
    // b.big keeps its bytes and gets no header file.
    EXPECT_EQ(ReadFile(Data("b.big")), bBefore);
    EXPECT_FALSE(fs::exists(Data("b.bh")));
}

// Each case is a script of one record that has to stop the run. text is the box's wording, caption
// is empty when the box brings none of its own, and cause lists pieces expected along with the
// text.
TEST_F(InstallRunTest, FailingRecordsGiveTheirBoxes)
{
    struct Case {
        const char* what;
        Rec record;
        std::string text;
        std::optional<std::string> caption;
        std::vector<std::string> cause;
    };
    const std::string g = game.Str();
    const std::string p = request.packPath;
    const std::string unsafe = "error! unsafe path in files.data:\n";
    // Two cases carry a caption: a failed add names the pack, a failed replace names the archive.
    // IN.txt is found in the pack without regard to case, so that case fails on the archive's
    // side. In data\..\..\a.big the first ".." undoes data and the second leaves the game folder.
    // The last case stays inside the game folder but is refused because bigpatch-backup is
    // reserved.
    const Case cases[] = {
        {"loose file not in pack", {"missing.txt", "", 0, 0}, "error #1\nFile no found in files.data!!!", std::nullopt,
         {p + " has no entry \"missing.txt\""}},
        {"archive not there", {"in.txt", "data\\none.big", 1, 0}, "error opening big!!!", std::nullopt,
         {g + "data\\none.big: not found"}},
        {"archive is a folder", {"in.txt", "data\\dir.big", 1, 0}, "error opening big!!!", std::nullopt,
         {g + "data\\dir.big: a folder, not a BIG archive"}},
        {"archive is no archive", {"in.txt", "data\\text.big", 1, 0}, "error opening big!!!", std::nullopt,
         {g + "data\\text.big: not a BIG archive"}},
        {"add not in pack", {"missing.txt", "data\\a.big", 1, 0}, g + "data\\a.big\nOperation: addmissing.txt",
         request.packPath, {p + " has no entry \"missing.txt\" to add to " + g + "data\\a.big"}},
        {"replace not in pack", {"missing.txt", "data\\a.big", 1, 1},
         g + "data\\a.big\nOperation: replace\n\t\t\t\t\t\t\tfile not exists in files.data\nmissing.txt", std::nullopt,
         {p + " has no entry \"missing.txt\" to replace in " + g + "data\\a.big"}},
        {"replace not in archive", {"IN.txt", "data\\a.big", 1, 1}, g + "data\\a.big\nIN.txt", g + "data\\a.big",
         {g + "data\\a.big has no entry \"IN.txt\" to replace"}},
        {"unsafe archive target", {"in.txt", "data\\..\\..\\a.big", 1, 0},
         unsafe + "data\\..\\..\\a.big\nin.txt", std::nullopt, {p + ": record 1", "leaves the game folder"}},
        {"unsafe loose target", {"in.txt", "..\\", 0, 0}, unsafe + "..\\\nin.txt", std::nullopt,
         {p + ": record 1 writes to \"..\\in.txt\", which leaves the game folder"}},
        {"drive in target", {"in.txt", "C:\\", 0, 0}, unsafe + "C:\\\nin.txt", std::nullopt,
         {"leaves the game folder"}},
        {"network prefix", {"in.txt", "\\\\server\\share\\a.big", 1, 1},
         unsafe + "\\\\server\\share\\a.big\nin.txt", std::nullopt, {"leaves the game folder"}},
        {"stream", {"in.txt", "data\\a.big:evil", 1, 0}, unsafe + "data\\a.big:evil\nin.txt", std::nullopt,
         {"leaves the game folder"}},
        {"backup folder", {"in.txt", "bigpatch-backup\\", 0, 0},
         "error! reserved path in files.data:\nbigpatch-backup\\\nin.txt", std::nullopt,
         {p + ": record 1 writes to \"bigpatch-backup\\in.txt\", in bigpatch-backup"}},
    };
    // Made once for all cases, which works because no case may change the game folder. a.big holds
    // only other.txt, so replacing IN.txt in it has to fail.
    WriteBig(Data("a.big"), {{"other.txt", B("o")}});
    fs::create_directory(Data("dir.big"));
    WriteFile(Data("text.big"), B("no archive at all"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakePack({c.record}, {{"in.txt", B("in")}});
        const auto before = Snapshot(game.Path());
        EXPECT_EQ(Run(), InstallOutcome::Failed);
        // The check finds it before the first record's step.
        EXPECT_EQ(ui.events, (Events{"progress Wait, installing...", "range 5", "destroy", "box"}));
        ExpectBox(ui.boxText, c.text, c.cause);
        EXPECT_EQ(ui.boxCaption, c.caption);
        EXPECT_EQ(ui.boxIcon, BoxIcon::None);
        EXPECT_EQ(Snapshot(game.Path()), before);
    }
}

TEST_F(InstallRunTest, LooseEntryNameFromThePackCannotEscapeEither)
{
    MakePack({{"x.txt", "", 0, 0}}, {{"..\\x.txt", B("x")}});
    // The script names x.txt; the lookup does not find the pack's "..\x.txt".
    EXPECT_EQ(Run(), InstallOutcome::Failed);
    ExpectBox(ui.boxText, "error #1\nFile no found in files.data!!!", {"has no entry \"x.txt\""});
    // Now the script spells the pack's name in full, so the lookup would succeed and the path
    // check has to stop it. The empty line in the box is the record's empty target.
    MakePack({{"..\\x.txt", "", 0, 0}}, {{"..\\x.txt", B("x")}});
    EXPECT_EQ(Run(), InstallOutcome::Failed);
    ExpectBox(ui.boxText, "error! unsafe path in files.data:\n\n..\\x.txt", {"leaves the game folder"});
    EXPECT_FALSE(fs::exists(game.Path().parent_path() / "x.txt"));
}

TEST_F(InstallRunTest, FailedArchiveWriteIsReportedNotCompleted)
{
    WriteBig(Data("a.big"), {{"a", B("a")}});
    const auto before = ReadFile(Data("a.big"));
    MakePack({{"in.txt", "data\\a.big", 1, 0}}, {{"in.txt", B("in")}});
    RecordingUi recorder;
    // Fails the first rename whose path ends in "a.big" and lets other operations through. The
    // length is tested first because size() - 5 would wrap around for a shorter path.
    os::SetFaultInjector([](os::FileOp op, const std::string& path) {
        if (op == os::FileOp::Rename && path.size() >= 5 && path.substr(path.size() - 5) == "a.big")
            throw FileError(path, "disk full", FileErrorKind::DiskFull);
    });
    EXPECT_EQ(RunInstall(request, records, recorder), InstallOutcome::Failed);
    // The injector is set outside the fixture and would go on failing renames in later tests. The
    // outcome above is checked with EXPECT, not ASSERT, so this line is reached even when that
    // check fails.
    os::SetFaultInjector(nullptr);
    EXPECT_EQ(recorder.events.back(), "file error");
    EXPECT_EQ(recorder.fileErrorPath, game.Str() + "data\\a.big");
    EXPECT_NE(recorder.fileErrorCause.find("disk full"), std::string::npos);
    EXPECT_EQ(ReadFile(Data("a.big")), before);
    // The index takes its place last, so a run that fails at an archive must not leave one.
    EXPECT_FALSE(fs::exists(Data("fifa.fat")));
}

TEST_F(InstallRunTest, SecondRunStartsFromAnEmptyList)
{
    WriteBig(Data("a.big"), {});
    MakePack({{"in.txt", "data\\a.big", 1, 0}}, {{"in.txt", B("in")}});
    EXPECT_EQ(Run(), InstallOutcome::Complete);
    EXPECT_EQ(Run(), InstallOutcome::Complete);
    // Both runs get the same list. If the second run added to it instead of starting over, it
    // would hold two records, the range would be 6 instead of 5, and a.big would end with three
    // entries.
    EXPECT_EQ(records.size(), 1u);
    EXPECT_EQ(ReadBig(Data("a.big")).size(), 2u);  // one add per run, not three
    EXPECT_EQ(ui.events[1], "range 5");
}

TEST_F(InstallRunTest, AnArchiveKeptOpenAcrossALooseFileGoesBackToItsOwnFile)
{
    WriteBig(Data("a.big"), {});
    WriteBig(Data("b.big"), {});
    // The loose record has the archive's target, so the archive stays open
    // across it; the next archive record names another archive.
    MakePack({{"1.txt", "data\\a.big", 1, 0}, {"2.txt", "data\\a.big", 0, 0}, {"3.txt", "data\\b.big", 1, 0}},
             {{"1.txt", B("1")}, {"2.txt", B("2")}, {"3.txt", B("3")}});
    // The loose file lands at data\a.big2.txt, a name of its own.
    EXPECT_EQ(Run(), InstallOutcome::Complete);
    EXPECT_EQ(ReadBig(Data("a.big")), (NamedBytes{{"1.txt", B("1")}}));
    EXPECT_EQ(ReadBig(Data("b.big")), (NamedBytes{{"3.txt", B("3")}}));
    EXPECT_EQ(ReadFile(Data("a.big2.txt")), B("2"));
}

TEST_F(InstallRunTest, AnArchiveStillOpenAtTheEndIsWrittenBack)
{
    WriteBig(Data("a.big"), {});
    // The last record is a loose file with the archive's target, so no later record closes a.big.
    // The end of the run has to write it back, or 1.txt would be lost without an error.
    MakePack({{"1.txt", "data\\a.big", 1, 0}, {"2.txt", "data\\a.big", 0, 0}},
             {{"1.txt", B("1")}, {"2.txt", B("2")}});
    EXPECT_EQ(Run(), InstallOutcome::Complete);
    EXPECT_EQ(ReadBig(Data("a.big")), (NamedBytes{{"1.txt", B("1")}}));
}

// The index is built before any game file moves: an archive it cannot read
// stops the install with the game as it was, nothing to roll back.
TEST_F(InstallRunTest, IndexRebuildFailureNamesTheArchive)
{
    WriteFile(Data("zdata_02.big"), B("not an archive at all"));
    WriteBig(Data("zdata_01.big"), {{"kit.fsh", B("kit")}});
    // Without records only the index is at work. With one, the changed zdata_01.big has already
    // been staged when zdata_02.big fails, so there is staged work to drop as well.
    for (const std::vector<Rec>& records : {std::vector<Rec>{}, std::vector<Rec>{{"new.fsh", "data\\zdata_01.big", 1, 0}}}) {
        SCOPED_TRACE(records.size());
        MakePack(records, {{"new.fsh", B("new")}});
        const auto before = Snapshot(game.Path());
        ui.events.clear();
        EXPECT_EQ(Run(), InstallOutcome::Failed);
        EXPECT_EQ(ui.events.back(), "file error");
        EXPECT_NE(ui.fileErrorPath.find("zdata_02.big"), std::string::npos);
        EXPECT_NE(ui.fileErrorCause.find("Bad ID"), std::string::npos) << ui.fileErrorCause;
        EXPECT_TRUE(std::none_of(ui.events.begin(), ui.events.end(),
                                 [](const std::string& e) { return e.rfind("replace ", 0) == 0; }))
            << ::testing::PrintToString(ui.events);
        // The snapshot must still match even in the pass that had staged an archive.
        EXPECT_EQ(Snapshot(game.Path()), before);
    }
}

}  // namespace
