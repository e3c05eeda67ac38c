/*
 * Tests of saving the position store to the learn file and loading it back, and of the engine's
 * choice between learn file and opening book at startup. A typical test fills the global store
 * from the current position, calls saveLearnFile, empties the store with storeClear and loads the
 * file again, so what it then finds can only have come from the disk. storedFacts describes the
 * records in memory, while recordImage builds the bytes expected on disk and so also the raw
 * material for damaged files. The last two tests run the engine itself and load the file it leaves
 * behind.
 */
#include "book/learn_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "book/store.h"
#include "position/position.h"
#include "position/setup.h"
#include "tests/book/book_support.h"
#include "tests/support/engine_run.h"

namespace {

// The tests rely on starting with an empty store: EmptyStoreSavesAnEmptyFileThatLoads saves at
// once, without a storeClear of its own.
class LearnFile : public BookTest {};

// Where the key text begins within a record. It is needed beside STORED_POSITION_BASE, which is
// what a record measures without the characters of its text.
constexpr size_t KEY_TEXT_OFFSET = offsetof(StoredPosition, keyText);

// A file that cannot be opened gives the same empty string as an empty file, so a test for which
// the difference matters also asks fileExists.
std::string readBytes(const std::string& path) {
    std::string bytes;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return bytes;
    char buffer[4096];
    // fread returns the number of bytes it got, fewer for the last piece and 0 at the end.
    // Appending by count keeps the NUL bytes that records contain.
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.append(buffer, n);
    std::fclose(file);
    return bytes;
}

// The ASSERT macros return from the function they stand in, which is why this helper is void; a
// failure is recorded, but the calling test runs on.
void writeBytes(const std::string& path, const std::string& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    // Buffered bytes may leave the process only now, so a failed write can first show up in
    // fclose.
    ASSERT_EQ(std::fclose(file), 0);
}

// access follows links: a link whose target does not exist counts as absent here. Tests that must
// see the link itself use lstat.
bool fileExists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// Loads the learn file and returns what it printed; *result gets the loader's answer.
std::string loadOutput(const std::string& path, int* result) {
    // The capture spans just the one call, because the message of a check failing inside it would
    // be swallowed too.
    testing::internal::CaptureStdout();
    *result = loadLearnFile(path.c_str());
    return testing::internal::GetCapturedStdout();
}

// The start of the loader's message, the same for each outcome. The tests add the ending; " file
// not found" brings its own leading space, so two blanks follow the dash in that case.
std::string loadLine(const std::string& path) { return "# load learn file--> " + path + " - "; }

using RecordFacts = std::tuple<std::string, int, int, int, int, int, int, HashKey>;

// Takes the fields of each record except its link, since addresses differ after a load. Sorting
// makes two snapshots comparable even if the chains were rebuilt in another order.
std::vector<RecordFacts> storedFacts() {
    std::vector<RecordFacts> facts;
    for (StoredPosition* head : storeBuckets)
        for (StoredPosition* r = head; r != nullptr; r = r->next)
            facts.emplace_back(r->keyText, r->score, r->learned, r->sideToMove, r->depth, r->recordSize,
                               r->fromBook, r->hashKey);
    std::sort(facts.begin(), facts.end());
    return facts;
}

// A store with book positions, search results and learned values, of both sides to move.
void fillStore() {
    // Gives five records: the start position and the one after e2e4 from the book, the one after
    // c7c5 from the book with a search result on top, the one after g1f3 and the queen ending from
    // search alone. The storing functions take the position from the global state, so each call
    // must follow the move it belongs to.
    ASSERT_EQ(setupFromFen(START_FEN), 1);
    storeAddBookPosition();
    ASSERT_TRUE(playGameMoves("e2e4"));
    storeAddBookPosition();
    // storeLookup returns the stored record itself, not a copy, so writing through it changes what
    // will be saved.
    storeLookup()->learned = -3;
    ASSERT_TRUE(playGameMoves("c7c5"));
    storeAddBookPosition();
    storeSearchResult(27, 8);
    ASSERT_TRUE(playGameMoves("g1f3"));
    storeSearchResult(-15, 10);
    storeLookup()->learned = 2;
    ASSERT_EQ(setupFromFen("4k3/8/8/8/8/8/3Q4/4K3 b - -"), 1);
    storeSearchResult(-999990, 12);
}

// The file image of one record, as the layout of this build has it.
std::string recordImage(int score, int learned, int side, int depth, int fromBook, HashKey key,
                        const std::string& text) {
    // Starting from zero bytes settles what no memcpy below touches: the link, any padding and the
    // NUL after the text.
    std::string image(text.size() + STORED_POSITION_BASE, '\0');
    // The recorded size covers the whole record, header and text, so that a reader can step from
    // one record to the next.
    int32_t size = static_cast<int32_t>(image.size());
    std::memcpy(&image[offsetof(StoredPosition, score)], &score, 4);
    std::memcpy(&image[offsetof(StoredPosition, learned)], &learned, 4);
    std::memcpy(&image[offsetof(StoredPosition, sideToMove)], &side, 4);
    std::memcpy(&image[offsetof(StoredPosition, depth)], &depth, 4);
    std::memcpy(&image[offsetof(StoredPosition, recordSize)], &size, 4);
    std::memcpy(&image[offsetof(StoredPosition, fromBook)], &fromBook, 4);
    std::memcpy(&image[offsetof(StoredPosition, hashKey)], &key, 8);
    std::memcpy(&image[KEY_TEXT_OFFSET], text.data(), text.size());
    return image;
}

// memcpy copes with any offset. Records follow each other in the file without padding, so their
// integers need not be aligned.
void setInt(std::string& bytes, size_t offset, int32_t value) { std::memcpy(&bytes[offset], &value, 4); }

TEST_F(LearnFile, SaveAndLoadRestoreEveryRecord) {
    ScratchDir dir;
    std::string path = dir.file("tavrik.lrn");
    fillStore();
    std::vector<RecordFacts> saved = storedFacts();
    ASSERT_EQ(saved.size(), 5u);
    testing::internal::CaptureStdout();
    EXPECT_EQ(saveLearnFile(path.c_str()), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // Without this the old records would still be in memory and the comparison would prove nothing
    // about the file.
    storeClear();
    // -1 is neither of the loader's answers, so a result that was never written cannot pass.
    int result = -1;
    EXPECT_EQ(loadOutput(path, &result), loadLine(path) + ".... done\n");
    EXPECT_EQ(result, 1);
    EXPECT_EQ(storedFacts(), saved);
    // The loaded records answer lookups in place.
    ASSERT_EQ(setupFromFen(START_FEN), 1);
    // Replaying the moves rebuilds the hash key and key text that a lookup compares. fillStore
    // gave this position the score 27.
    ASSERT_TRUE(playGameMoves("e2e4 c7c5"));
    ASSERT_NE(storeLookup(), nullptr);
    EXPECT_EQ(storeLookup()->score, 27);
    // A successful save renames its temporary file, so nothing may stay behind under that name.
    EXPECT_FALSE(fileExists(path + ".tmp"));
}

// The key text of the start position has 50 characters. With a STORED_POSITION_BASE of 48 that
// makes 98 bytes; with the 4-byte pointers of i386 it is 40 and 90. The file is the record and
// nothing else, without a file header or a count.
TEST_F(LearnFile, RecordImageIsExactWithZerosWhereNothingIsMeant) {
    ScratchDir dir;
    std::string path = dir.file("tavrik.lrn");
    ASSERT_EQ(setupFromFen(START_FEN), 1);
    storeAddBookPosition();
    storeSearchResult(-12, 6);
    storeLookup()->learned = -4;
    // A loaded record may carry anything in its link; none of it may reach the file.
    storeLookup()->next = nullptr;
    ASSERT_EQ(saveLearnFile(path.c_str()), 1);
    std::string bytes = readBytes(path);
#if defined(__i386__)
    EXPECT_EQ(bytes.size(), 90u);
#else
    EXPECT_EQ(bytes.size(), 98u);
#endif
    // fromBook is expected to be 1 although a search result was stored last: storeSearchResult
    // leaves that field alone in a record that already exists.
    EXPECT_EQ(bytes, recordImage(-12, -4, WHITE, 6, 1, position.key, currentKeyText()));
}

// An empty store still produces a file, of zero bytes, and the loader takes a file without records
// as a valid one.
TEST_F(LearnFile, EmptyStoreSavesAnEmptyFileThatLoads) {
    ScratchDir dir;
    std::string path = dir.file("tavrik.lrn");
    ASSERT_EQ(saveLearnFile(path.c_str()), 1);
    EXPECT_TRUE(fileExists(path));
    EXPECT_EQ(readBytes(path), "");
    int result = -1;
    EXPECT_EQ(loadOutput(path, &result), loadLine(path) + ".... done\n");
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(storedFacts().empty());
}

TEST_F(LearnFile, MissingFileIsNotFound) {
    ScratchDir dir;
    std::string path = dir.file("tavrik.lrn");
    int result = -1;
    EXPECT_EQ(loadOutput(path, &result), loadLine(path) + " file not found\n");
    EXPECT_EQ(result, 0);
}

// Only a regular file is read: a directory, a device or a FIFO (whose open would wait for a writer) is no
// learn file at all, and the loader says so without reading or waiting.
TEST_F(LearnFile, WhatIsNoRegularFileIsNotFound) {
    for (const NonRegularFileKind& k : NON_REGULAR_FILE_KINDS) {
        SCOPED_TRACE(k.name);
        // A new directory for each kind means the same file name is free again.
        ScratchDir dir;
        std::string path = dir.file("tavrik.lrn");
        ASSERT_EQ(k.make(path.c_str()), 0);
        int result = -1;
        EXPECT_EQ(loadOutput(path, &result), loadLine(path) + " file not found\n");
        EXPECT_EQ(result, 0);
    }
}

// The demand for a regular file concerns what a link leads to, not the link: a record saved under
// the target's name loads through the link.
TEST_F(LearnFile, LinkToARegularFileIsRead) {
    ScratchDir dir;
    std::string target = dir.file("elsewhere.lrn");
    std::string path = dir.file("tavrik.lrn");
    ASSERT_EQ(setupFromFen(START_FEN), 1);
    storeAddBookPosition();
    ASSERT_EQ(saveLearnFile(target.c_str()), 1);
    storeClear();
    ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
    int result = -1;
    EXPECT_EQ(loadOutput(path, &result), loadLine(path) + ".... done\n");
    EXPECT_EQ(result, 1);
    EXPECT_EQ(storedFacts().size(), 1u);
}

// Whatever lies under the temporary name is removed, never written through: the save makes a new regular
// file there and renames it over the learn file, which is then a regular file of its own.
TEST_F(LearnFile, SaveMakesItsTemporaryFileNew) {
    // Each entry plants something under the temporary name and returns 0 if that worked. Writing
    // through the first link would change victim, writing through the dangling one would create
    // victim.new, and opening the FIFO for writing would wait for a reader.
    const struct {
        const char* name;
        int (*make)(const char* path, const char* victim);
    } planted[] = {
        {"a link to another file",
         [](const char* path, const char* victim) { return symlink(victim, path); }},
        {"a dangling link",
         [](const char* path, const char* victim) {
             return symlink((std::string(victim) + ".new").c_str(), path);
         }},
        {"a stale file",
         [](const char* path, const char*) {
             FILE* file = std::fopen(path, "wb");
             if (file == nullptr) return -1;
             std::fputs("stale", file);
             return std::fclose(file);
         }},
        {"a FIFO", [](const char* path, const char*) { return mkfifo(path, 0644); }},
    };
    for (const auto& p : planted) {
        SCOPED_TRACE(p.name);
        ScratchDir dir;
        std::string path = dir.file("tavrik.lrn");
        std::string victim = dir.file("victim");
        writeBytes(victim, "keep me");
        ASSERT_EQ(p.make((path + ".tmp").c_str(), victim.c_str()), 0);
        ASSERT_EQ(setupFromFen(START_FEN), 1);
        storeAddBookPosition();
        ASSERT_EQ(saveLearnFile(path.c_str()), 1);
        EXPECT_EQ(readBytes(victim), "keep me");
        EXPECT_FALSE(fileExists(victim + ".new"));
        EXPECT_FALSE(fileExists(path + ".tmp"));
        struct stat status;
        // lstat describes the name itself; stat would follow a link and report its regular target
        // instead.
        ASSERT_EQ(lstat(path.c_str(), &status), 0);
        EXPECT_TRUE(S_ISREG(status.st_mode));
        // umask can be read only by setting it, so the second call puts the old value back. With a
        // mask of 022 the expected mode is 0644, with 077 it is 0600.
        mode_t mask = umask(0);
        umask(mask);
        EXPECT_EQ(status.st_mode & 0777, 0644 & ~mask);
        storeClear();
        int result = -1;
        loadOutput(path, &result);
        EXPECT_EQ(result, 1);
        EXPECT_EQ(storedFacts().size(), 1u);
        storeClear();
    }
}

// A learn file that is a link is replaced by a regular file; what the link named stays as it was.
TEST_F(LearnFile, SaveReplacesALinkedLearnFileAndLeavesItsTarget) {
    ScratchDir dir;
    std::string path = dir.file("tavrik.lrn");
    std::string victim = dir.file("victim");
    writeBytes(victim, "keep me");
    ASSERT_EQ(symlink(victim.c_str(), path.c_str()), 0);
    ASSERT_EQ(setupFromFen(START_FEN), 1);
    storeAddBookPosition();
    // rename replaces a link rather than following it, which is why the file behind the link keeps
    // its text.
    ASSERT_EQ(saveLearnFile(path.c_str()), 1);
    EXPECT_EQ(readBytes(victim), "keep me");
    struct stat status;
    ASSERT_EQ(lstat(path.c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
}

// A name that cannot be cleared (a directory) makes the save fail and keeps the old learn file.
TEST_F(LearnFile, SaveFailsWhenTheTemporaryNameCannotBeCleared) {
    ScratchDir dir;
    std::string path = dir.file("tavrik.lrn");
    // The old file is empty while the store is not, so a save that went through would show as a
    // file with content.
    writeBytes(path, "");
    ASSERT_EQ(mkdir((path + ".tmp").c_str(), 0755), 0);
    ASSERT_EQ(setupFromFen(START_FEN), 1);
    storeAddBookPosition();
    EXPECT_EQ(saveLearnFile(path.c_str()), 0);
    EXPECT_EQ(readBytes(path), "");
}

// Two records, the second one damaged by each case in turn.
struct SpoiledCase {
    const char* name;
    // second is the offset at which the second record begins. Cases that only concern the end of
    // the file leave it unused.
    void (*damage)(std::string& bytes, size_t second);
};

// Each case breaks one rule: the header must be complete, recordSize must be greater than the bare
// header and fit the bytes left, the text must have its NUL within the record, and the side must
// be 0 or 1. On a 64-bit build the two records measure 65 and 69 bytes, so cutting the last byte
// leaves 68 where recordSize says 69.
const SpoiledCase SPOILED_CASES[] = {
    {"cut inside the header", [](std::string& b, size_t s) { b.resize(s + 10); }},
    {"cut inside the key text", [](std::string& b, size_t) { b.resize(b.size() - 1); }},
    {"record no longer than its header",
     [](std::string& b, size_t s) {
         // Size and file length agree here, so the only thing wrong is that there is no text at
         // all.
         setInt(b, s + offsetof(StoredPosition, recordSize), STORED_POSITION_BASE);
         b.resize(s + STORED_POSITION_BASE);
     }},
    {"record size zero",
     [](std::string& b, size_t s) { setInt(b, s + offsetof(StoredPosition, recordSize), 0); }},
    {"negative record size",
     [](std::string& b, size_t s) { setInt(b, s + offsetof(StoredPosition, recordSize), -100); }},
    {"record size past the end of the file",
     [](std::string& b, size_t s) { setInt(b, s + offsetof(StoredPosition, recordSize), 0x7fffffff); }},
    {"key text without its NUL",
     [](std::string& b, size_t s) {
         // Runs to the end of the file, over the terminator and the zeros after it. A string
         // function on such a text would read past the record.
         for (size_t i = s + KEY_TEXT_OFFSET; i < b.size(); ++i) b[i] = 'x';
     }},
    {"side to move 2",
     [](std::string& b, size_t s) { setInt(b, s + offsetof(StoredPosition, sideToMove), 2); }},
    {"side to move -1",
     [](std::string& b, size_t s) { setInt(b, s + offsetof(StoredPosition, sideToMove), -1); }},
    {"trailing bytes shorter than a header", [](std::string& b, size_t) { b += "junk"; }},
};

TEST_F(LearnFile, SpoiledFilesAreRejected) {
    ScratchDir dir;
    std::string path = dir.file("tavrik.lrn");
    // This record is well formed and stays untouched, so the answer shows that a fault in a later
    // record spoils the whole file.
    std::string first = recordImage(0, 0, WHITE, 0, 1, 0x1234, "8/8/8/8/8/8/8/8 w");
    std::string second = recordImage(5, 1, BLACK, 3, 0, 0x5678, "4k3/8/8/8/8/8/8/4K3 b");
    for (const SpoiledCase& c : SPOILED_CASES) {
        SCOPED_TRACE(c.name);
        storeClear();
        std::string bytes = first + second;
        c.damage(bytes, first.size());
        writeBytes(path, bytes);
        int result = -1;
        EXPECT_EQ(loadOutput(path, &result), loadLine(path) + ".... error: file spoiled\n");
        EXPECT_EQ(result, 0);
    }
}

// The record for n = 3 has score 3, learned -3, side 1, key 0x30003 and the text "bcd", so the
// score alone tells what the other fields must be. Key and text need not belong together, or
// describe a position, for the load to succeed.
TEST_F(LearnFile, RecordsOfAnySizeLoadAligned) {
    ScratchDir dir;
    std::string path = dir.file("tavrik.lrn");
    // Key texts of every length from 1 to 9 characters put the records at every offset in the file.
    std::string bytes;
    std::string text;
    for (int n = 1; n <= 9; ++n) {
        text += static_cast<char>('a' + n);
        // STORED_POSITION_BASE is a multiple of 8, so the start offsets modulo 8 run 0, 1, 3, 6,
        // 2, 7, 5, 4, 4. Each remainder occurs, and records used just where they lie in the file's
        // bytes would be misaligned.
        bytes += recordImage(n, -n, n & 1, n, 1, 0x10000u * n + n, text);
    }
    writeBytes(path, bytes);
    int result = -1;
    EXPECT_EQ(loadOutput(path, &result), loadLine(path) + ".... done\n");
    ASSERT_EQ(result, 1);
    std::vector<RecordFacts> facts = storedFacts();
    ASSERT_EQ(facts.size(), 9u);
    for (StoredPosition* head : storeBuckets)
        for (StoredPosition* r = head; r != nullptr; r = r->next) {
            SCOPED_TRACE(r->keyText);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(r) % alignof(StoredPosition), 0u);
            int n = r->score;
            EXPECT_EQ(r->learned, -n);
            EXPECT_EQ(r->sideToMove, n & 1);
            EXPECT_EQ(r->hashKey, 0x10000u * n + n);
            EXPECT_EQ(r->recordSize, n + STORED_POSITION_BASE);
            EXPECT_EQ(std::strlen(r->keyText), static_cast<size_t>(n));
        }
}

TEST_F(LearnFile, FailedSaveKeepsThePreviousFile) {
    ScratchDir dir;
    std::string path = dir.file("tavrik.lrn");
    ASSERT_EQ(setupFromFen(START_FEN), 1);
    storeAddBookPosition();
    ASSERT_EQ(saveLearnFile(path.c_str()), 1);
    std::string previous = readBytes(path);
    fillStore();
    // A file size limit makes the writes of the new, larger file fail.
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again afterwards.
    struct rlimit limit = saved;
    // The file saved first is one record of 98 bytes on a 64-bit build and fits. fillStore brings
    // the store to five records, since the start position is not added twice, and their headers
    // alone take 240 bytes.
    limit.rlim_cur = 150;
    // By default SIGXFSZ ends the process at a write beyond the limit. Ignored, it lets the write
    // fail with an error that the save can report.
    void (*oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    testing::internal::CaptureStdout();
    int result = saveLearnFile(path.c_str());
    std::string output = testing::internal::GetCapturedStdout();
    // Limit and handler go back before the results are checked, so that a failed check cannot
    // leave them in force for later tests.
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(output, "");
    EXPECT_EQ(readBytes(path), previous);
    EXPECT_FALSE(fileExists(path + ".tmp"));
}

// The temporary file stands beside the learn file, so without the directory it cannot be created
// either. The save reports this by its return value and prints nothing.
TEST_F(LearnFile, SaveIntoAMissingDirectoryFails) {
    ScratchDir dir;
    std::string path = dir.file("no/such/dir/tavrik.lrn");
    ASSERT_EQ(setupFromFen(START_FEN), 1);
    storeAddBookPosition();
    testing::internal::CaptureStdout();
    EXPECT_EQ(saveLearnFile(path.c_str()), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// The engine runs as a process of its own, and the test process then loads the file it wrote. Both
// must therefore be built with the same record layout, which depends on the pointer size.
class LearnFileEndToEnd : public BookTest {};

TEST_F(LearnFileEndToEnd, GameLeavesALearnFileThatTheNextRunLoadsInsteadOfTheBook) {
    EngineDir dir;
    std::string learnPath = dir.path() + "/tavrik.lrn";
    std::string bookPath = dir.path() + "/tavrik.boo";
    dir.writeFile("tavrik.boo", "e2e4 e7e5\n");
    // In force mode the engine only follows the three moves. go then makes it search the position
    // after g1f3, with st 1 limiting it to one second, and this is the search whose result the
    // file must hold.
    EngineRun first = dir.run("force\ne2e4\ne7e5\ng1f3\nst 1\ngo\nquit\n");
    EXPECT_EQ(first.status, 0);
    // Matching the messages as one piece also checks their order: the book is read right after the
    // learn file was not found, with nothing printed in between.
    EXPECT_NE(first.out.find("# load learn file--> " + learnPath +
                             " -  file not found\n# load open book file--->  " + bookPath +
                             " ... \n# .... done \nfeature setboard=1\n"),
              std::string::npos)
        << first.out;
    ASSERT_TRUE(dir.hasFile("tavrik.lrn"));

    // The file holds the two book positions and the search result of the position after g1f3.
    int result = -1;
    loadOutput(learnPath, &result);
    ASSERT_EQ(result, 1);
    std::vector<std::string> expected = keyTextsAlong({"e2e4 e7e5 g1f3"});
    EXPECT_EQ(storedKeyTexts(), expected);
    ASSERT_EQ(setupFromFen(START_FEN), 1);
    ASSERT_TRUE(playGameMoves("e2e4 e7e5 g1f3"));
    StoredPosition* searched = storeLookup();
    ASSERT_NE(searched, nullptr);
    EXPECT_EQ(searched->fromBook, 0);
    // The search is limited by time, so its depth varies with the machine; only that it finished
    // some depth can be expected.
    EXPECT_GT(searched->depth, 0);
    std::string saved = dir.readFile("tavrik.lrn");

    // A different book now: the restart must not read it.
    dir.writeFile("tavrik.boo", "d2d4\n");
    EngineRun second = dir.run("quit\n");
    EXPECT_EQ(second.status, 0);
    EXPECT_NE(second.out.find("# load learn file--> " + learnPath + " - .... done\nfeature setboard=1\n"),
              std::string::npos)
        << second.out;
    EXPECT_EQ(second.out.find("# load open book file"), std::string::npos);
    // A run that merely quits saves its store too, as the next test shows. A record's length
    // depends on its text alone, so the same records give the same file size in whatever order
    // they are written.
    EXPECT_EQ(dir.readFile("tavrik.lrn").size(), saved.size());
}

TEST_F(LearnFileEndToEnd, SpoiledLearnFileFallsBackToTheBook) {
    EngineDir dir;
    std::string learnPath = dir.path() + "/tavrik.lrn";
    std::string bookPath = dir.path() + "/tavrik.boo";
    dir.writeFile("tavrik.boo", "c2c4\n");
    // These 16 bytes are fewer than one header, so the file fails like one with trailing junk.
    dir.writeFile("tavrik.lrn", "not a learn file");
    EngineRun run = dir.run("quit\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("# load learn file--> " + learnPath +
                           " - .... error: file spoiled\n# load open book file--->  " + bookPath +
                           " ... \n# .... done \n"),
              std::string::npos)
        << run.out;
    // The store the engine saved holds the book position, and nothing of the spoiled file.
    int result = -1;
    // The engine's save has replaced the spoiled file, so the same path loads now.
    loadOutput(learnPath, &result);
    ASSERT_EQ(result, 1);
    EXPECT_EQ(storedKeyTexts(), keyTextsAlong({"c2c4"}));
}

}  // namespace
