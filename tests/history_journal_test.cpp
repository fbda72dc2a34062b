// The journal as later runs read it: every name a pack may give a file comes
// back as it was written, and every install folder is found, whatever the
// width of its number.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include "ThreeArchiveGame.h"
#include "history/InstallRestore.h"
#include "history/FileHash.h"
#include "history/BackupStore.h"
#include "packfile/PackHash.h"
#include "history/InstallHistory.h"
#include "history/JournalFormat.h"
#include "os/CodePage.h"

using namespace fixtures;
namespace fs = std::filesystem;

namespace {

class InstallJournalTest : public ThreeArchiveGameTest {
protected:
    // How a restore ended: restored, or why not.
    static std::string RestoreOutcome(const std::string& game)
    {
        try {
            return RestoreLastInstall(game, false).status == RestoreResult::Status::Restored ? "restored"
                                                                                              : "not restored";
        } catch (const FileError& e) {
            return "failed: " + e.Describe();
        }
    }

    static std::vector<int> Numbers(const std::string& game)
    {
        std::vector<int> numbers;
        for (const Journal& j : ListJournals(game))
            numbers.push_back(j.number);
        return numbers;
    }

    fs::path Backups() const { return root / "game" / "bigpatch-backup"; }
};

// "-" is what the journal writes for an empty field; a file of that name
// must still come back, and a journal that an earlier version wrote with
// "-" for that name still be read as naming it.
TEST_F(InstallJournalTest, AFileNamedDashIsInstalledAndRestored)
{
    struct Case {
        const char* what;
        bool existed;            // the game has a file "-" already
        bool journalAsBefore;    // the name written "-" in the journal, as journals before held it
    };
    const Case cases[] = {{"created", false, false}, {"replaced", true, false}, {"created, old journal", false, true},
                          {"replaced, old journal", true, true}};
    const std::string pack = (root / "dash.data").string();
    MakePack(pack, {{"-", "", 0, 0}, {"-", "docs\\", 0, 0}}, {{"-", B("dash")}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string game = FreshGame();
        if (c.existed)
            WriteFile(root / "game" / "-", B("the player's own dash"));
        const Files start = Snapshot(root / "game");
        SilentUi ui;
        ASSERT_EQ(Install(game, ui, pack), InstallOutcome::Complete) << ui.last;
        EXPECT_EQ(ReadFile(root / "game" / "-"), B("dash"));
        const std::vector<Journal> journals = ListJournals(game);
        ASSERT_EQ(journals.size(), 1u);
        ASSERT_FALSE(journals[0].files.empty());
        EXPECT_EQ(journals[0].files[0].relative, "-");
        EXPECT_EQ(journals[0].files[0].existed, c.existed);
        if (c.journalAsBefore) {
            const fs::path path = Backups() / "0001" / "journal";
            std::string text;
            for (uint8_t byte : ReadFile(path))
                text += static_cast<char>(byte);
            const size_t at = text.find(" %2D\n");
            if (at != std::string::npos)
                text.replace(at, 5, " -\n");
            WriteFile(path, B(text));
            ASSERT_EQ(ListJournals(game)[0].files[0].relative, "-");
        }
        EXPECT_EQ(RestoreOutcome(game), "restored");
        EXPECT_EQ(DifferingFiles(Snapshot(root / "game"), start), kSameFiles);
        EXPECT_TRUE(ListJournals(game).empty());
    }
}

// Every text a journal field holds comes back as it went in; "-" alone is
// the empty text, and only that.
TEST_F(InstallJournalTest, EveryFieldComesBackAsWritten)
{
    const std::string texts[] = {"-", "--", "%2D", "%", "a b", "tab\there", "line\nend", "docs\\-", "-\\x", "%%-"};
    const std::string game = FreshGame();
    fs::create_directories(Backups() / "0001");
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        for (const std::string& pack : {std::string(), text}) {
            Journal journal;
            journal.number = 1;
            journal.state = JournalState::Done;
            journal.pack = pack;
            journal.identity = {text, pack, "by " + text};
            journal.packHash = pack.empty() ? "" : "0123456789abcdef-7";
            journal.packSize = 7;
            JournalFile file;
            file.relative = text;
            file.existed = true;
            file.staged = "new\\f0.big";
            file.backup = "old\\0";
            JournalFile created;
            created.relative = "docs\\" + text;
            std::string upper = created.relative;
            for (char& c : upper)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            created.arrivesAs = upper;
            journal.files = {file, created};
            WriteJournal(game, journal);
            const std::vector<Journal> read = ListJournals(game);
            ASSERT_EQ(read.size(), 1u);
            EXPECT_TRUE(read[0].readable);
            EXPECT_EQ(read[0].pack, pack);
            // An identity never holds a control character: a line break
            // or a tab is dropped.
            EXPECT_EQ(read[0].identity,
                      (PackIdentity{CleanIdentityText(text), CleanIdentityText(pack), CleanIdentityText("by " + text)}));
            EXPECT_EQ(read[0].packHash, journal.packHash);
            EXPECT_EQ(read[0].packSize, pack.empty() ? 0u : 7u);
            ASSERT_EQ(read[0].files.size(), 2u);
            EXPECT_EQ(read[0].files[0].relative, text);
            EXPECT_EQ(read[0].files[0].staged, "new\\f0.big");
            EXPECT_EQ(read[0].files[0].backup, "old\\0");
            EXPECT_EQ(read[0].files[1].relative, "docs\\" + text);
            EXPECT_EQ(read[0].files[1].staged, "");
            EXPECT_EQ(read[0].files[1].backup, "");
            EXPECT_EQ(read[0].files[1].hash, "");
            EXPECT_EQ(read[0].files[0].arrivesAs, "");
            EXPECT_EQ(read[0].files[1].arrivesAs, upper);
        }
    }
}

// A file's other spelling is only ever its own name in other letters: a
// roll-back takes away what arrived there, so a journal naming another
// file (or one outside the game) there is damaged, not obeyed.
TEST_F(InstallJournalTest, AnArrivalUnderAnotherFilesNameIsADamagedJournal)
{
    const std::string game = FreshGame();
    fs::create_directories(Backups() / "0001");
    for (const std::string& other : {std::string("DOCS\\README.TXT"), std::string("docs\\readme.txt"),
                                     std::string("fifa.exe"), std::string("..\\docs\\readme.txt"),
                                     std::string("DOCS\\README.TXT\\x")}) {
        SCOPED_TRACE(other);
        Journal journal;
        journal.number = 1;
        journal.state = JournalState::Swapping;
        JournalFile created;
        created.relative = "docs\\readme.txt";
        created.staged = "new\\0";
        journal.files = {created};
        WriteJournal(game, journal);
        const Bytes bytes = ReadFile(Backups() / "0001" / "journal");
        std::string text(bytes.begin(), bytes.end());
        text.insert(text.rfind("end\n"), "arrivesas 0 " + other + "\n");
        WriteFile(Backups() / "0001" / "journal", B(text));
        const std::vector<Journal> read = ListJournals(game);
        ASSERT_EQ(read.size(), 1u);
        const bool itsOwnName = other == "DOCS\\README.TXT" || other == "docs\\readme.txt";
        EXPECT_EQ(read[0].readable, itsOwnName) << text;
    }
}

// An install records which pack it was: the identity the pack gives, its
// size and a hash of its bytes. A journal written before those were
// recorded reads as one without them.
TEST_F(InstallJournalTest, AnInstallRecordsWhichPackItWas)
{
    const std::string game = FreshGame();
    const std::string pack = (root / "kit.data").string();
    const PackIdentity identity{"Kit A", "1.0", "J\xC3\xBCrgen"};
    MakePack(pack, {{"readme.txt", "", 0, 0}},
             {{"readme.txt", B("kit readme")}, {kPackIdentityEntryName, PackIdentityBytes(identity)}});
    SilentUi ui;
    ASSERT_EQ(Install(game, ui, pack), InstallOutcome::Complete) << ui.last;
    const Journal journal = ListJournals(game).at(0);
    EXPECT_EQ(journal.identity, identity);
    EXPECT_EQ(journal.pack, pack);
    EXPECT_EQ(journal.packSize, fs::file_size(pack));
    EXPECT_EQ(journal.packHash, PackHash(pack));
    EXPECT_TRUE(PackHashMatcher(pack).Matches(journal.packHash));
    // A journal from before the SHA-256 recorded HashFile's: the same pack
    // still matches it, another pack matches neither.
    const std::string other = (root / "other.data").string();
    MakePack(other, {{"readme.txt", "", 0, 0}}, {{"readme.txt", B("another readme")}});
    for (const std::string& recorded : {PackHash(pack), HashFile(pack)}) {
        EXPECT_TRUE(PackHashMatcher(pack).Matches(recorded)) << recorded;
        EXPECT_FALSE(PackHashMatcher(other).Matches(recorded)) << recorded;
    }
    EXPECT_FALSE(PackHashMatcher(pack).Matches(""));
    EXPECT_GT(InstallHistory(game).RestoreDataBytes(journal), 10u);  // the kept readme, at least

    // The journal as the format was before: no identity, size or hash.
    const std::string old = "bigpatch journal 1\nstate done\ntime 5\npack files.data\nrecords 1\n"
                            "file file 1 10 10 - new\\f0.big old\\0 readme.txt\nend\n";
    WriteFile(Backups() / "0001" / "journal", B(old));
    const Journal before = ListJournals(game).at(0);
    EXPECT_TRUE(before.readable);
    EXPECT_TRUE(before.identity.Empty());
    EXPECT_EQ(before.packHash, "");
    EXPECT_EQ(before.pack, "files.data");
    ASSERT_EQ(before.files.size(), 1u);
    EXPECT_EQ(before.files[0].backup, "old\\0");
}

// Install 9999 and install 10000: both listed, in the order they were made;
// restore undoes the later first; an unfinished 10000 is rolled back.
TEST_F(InstallJournalTest, InstallNumbersPastFourDigitsAreListedRestoredAndRecovered)
{
    const std::string game = FreshGame();
    SilentUi ui;
    ASSERT_EQ(Install(game, ui), InstallOutcome::Complete) << ui.last;
    fs::rename(Backups() / "0001", Backups() / "9999");
    const Files afterFirst = GameFiles(root / "game");
    const std::string second = (root / "second.data").string();
    MakePack(second, {{"readme.txt", "", 0, 0}, {"added.txt", "data\\zdata_01.big", 1, 1}, {"x.txt", "docs\\", 0, 0}},
             {{"readme.txt", B("second readme")}, {"added.txt", B("second")}, {"x.txt", B("x")}});

    os::CountingFaults counter(os::FaultMode::CountOnly);
    os::SetFaultInjector(counter.Injector());
    ASSERT_EQ(Install(game, ui, second), InstallOutcome::Complete) << ui.last;
    os::SetFaultInjector(nullptr);
    EXPECT_TRUE(fs::is_directory(Backups() / "10000"));
    EXPECT_EQ(Numbers(game), (std::vector<int>{9999, 10000}));

    EXPECT_EQ(RestoreOutcome(game), "restored");
    EXPECT_EQ(DifferingFiles(GameFiles(root / "game"), afterFirst), kSameFiles);
    EXPECT_EQ(Numbers(game), std::vector<int>{9999});

    // Cut off three quarters through, with the game half changed.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        os::SetFaultInjector(
            os::CountingFaults(os::FaultMode::EndProcess, counter.Count() * 3 / 4, FileErrorKind::IoError, 86)
                .Injector());
        Install(game, ui, second);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 86);
    ASSERT_TRUE(fs::is_directory(Backups() / "10000"));
    ASSERT_NE(DifferingFiles(GameFiles(root / "game"), afterFirst), kSameFiles);
    EXPECT_TRUE(Recover(game));
    EXPECT_EQ(DifferingFiles(GameFiles(root / "game"), afterFirst), kSameFiles);
    EXPECT_EQ(Numbers(game), std::vector<int>{9999});
    EXPECT_FALSE(fs::exists(Backups() / "10000"));
}

// An install numbered past what the listing reads would be lost to every
// later run: the install is refused before the game is touched.
TEST_F(InstallJournalTest, NoInstallIsNumberedPastTheLargest)
{
    const std::string game = FreshGame();
    SilentUi ui;
    ASSERT_EQ(Install(game, ui), InstallOutcome::Complete) << ui.last;
    fs::rename(Backups() / "0001", Backups() / "999999999");
    const Files installed = Snapshot(root / "game");
    EXPECT_EQ(Install(game, ui), InstallOutcome::Failed);
    EXPECT_NE(ui.last.find("1000000000"), std::string::npos) << ui.last;
    EXPECT_EQ(DifferingFiles(Snapshot(root / "game"), installed), kSameFiles);
    EXPECT_EQ(Numbers(game), std::vector<int>{999999999});
}

}  // namespace

// A journal's names are respelt from the code page it records into the
// run's: the game's files, the kept and staged copies, the kept pack and the
// archives of its edits; an archive entry's name is the archive's bytes and
// stays. A name the run cannot spell is refused, naming the journal.
TEST(JournalCodePageTest, NamesAreRespeltInTheRunsCodePage)
{
    Journal journal;
    // 1252: D8 "Ø", E6 "æ", 80 "€"; 1257 spells the first two A8 and BF,
    // 1251 the euro 88 and has neither letter.
    JournalFile file;
    file.relative = "docs\\\xD8re.txt";
    file.staged = "new\\\xE6";
    file.backup = "old\\\xD8";
    journal.files.push_back(file);
    journal.keptPack = "pack\xE6";
    journal.pack = "C:\\down\\\x80.data";
    journal.edits.push_back({RecordKind::Rename, "data\\\xE6.big", "\xD8.fsh", "\xE6.fsh"});
    journal.writes.push_back({0, RecordKind::Add, "\xD8.fsh", false});

    struct Case {
        int recorded, run;
        const char* relative;  // what the game file's name becomes; null: refused
    };
    const Case cases[] = {
        {1252, 1257, "docs\\\xA8re.txt"}, {0, 1257, "docs\\\xD8re.txt"},  // predates the line: as the run's
        {1252, 1252, "docs\\\xD8re.txt"}, {1252, 1251, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.recorded) + " read under " + std::to_string(c.run));
        Journal read = journal;
        read.codePage = c.recorded;
        if (!c.relative) {
            try {
                RespellJournalNames(read, c.run, "bigpatch-backup\\0001\\journal");
                ADD_FAILURE() << "respelt into a code page without the letters";
            } catch (const FileError& e) {
                EXPECT_EQ(e.Path(), "bigpatch-backup\\0001\\journal");
                EXPECT_NE(e.Cause().find("\"docs\\%D8re.txt\" has no spelling in code page 1251"), std::string::npos)
                    << e.Cause();
            }
            continue;
        }
        RespellJournalNames(read, c.run, "journal");
        EXPECT_EQ(read.codePage, c.run);
        EXPECT_EQ(read.files[0].relative, c.relative);
        const bool respelt = c.recorded != 0 && c.recorded != c.run;
        EXPECT_EQ(read.files[0].staged, respelt ? "new\\\xBF" : "new\\\xE6");
        EXPECT_EQ(read.files[0].backup, respelt ? "old\\\xA8" : "old\\\xD8");
        EXPECT_EQ(read.keptPack, respelt ? "pack\xBF" : "pack\xE6");
        EXPECT_EQ(read.edits[0].archive, respelt ? "data\\\xBF.big" : "data\\\xE6.big");
        EXPECT_EQ(read.edits[0].entry, "\xD8.fsh");
        EXPECT_EQ(read.edits[0].newName, "\xE6.fsh");
        EXPECT_EQ(read.writes[0].entry, "\xD8.fsh");
    }

    // A pack path the run cannot spell is only shown: it stays as written.
    Journal read = journal;
    read.codePage = 1252;
    read.files.clear();
    read.edits.clear();
    read.keptPack = "pack";
    read.pack = "C:\\down\\\xD8.data";
    RespellJournalNames(read, 1251, "journal");
    EXPECT_EQ(read.pack, "C:\\down\\\xD8.data");
    read.pack = "C:\\down\\\x80.data";
    read.codePage = 1252;
    RespellJournalNames(read, 1251, "journal");
    EXPECT_EQ(read.pack, "C:\\down\\\x88.data");
}

// The journal says the code page it was written in; a damaged line is no
// journal of ours.
TEST(JournalCodePageTest, TheCodePageLineIsWrittenAndRead)
{
    ASSERT_TRUE(os::SetAnsiCodePage(1257));
    Journal journal;
    journal.files.push_back(JournalFile{});
    journal.files[0].relative = "\xA8re.txt";
    const std::string text = SerializeJournal(journal);
    EXPECT_NE(text.find("\ncodepage 1257\n"), std::string::npos) << text;
    Journal back;
    ASSERT_TRUE(ParseJournal(text, back));
    EXPECT_EQ(back.codePage, 1257);
    EXPECT_EQ(back.files[0].relative, "\xA8re.txt");
    for (const char* bad : {"codepage 0", "codepage 70000", "codepage x", "codepage"}) {
        std::string damaged = text;
        damaged.replace(damaged.find("codepage 1257"), 13, bad);
        Journal none;
        EXPECT_FALSE(ParseJournal(damaged, none)) << bad;
    }
    ASSERT_TRUE(os::SetAnsiCodePage(1252));
}
