/*
 * Checks the DOS file service by setting up files under host spellings, acting on them through DOS
 * names, and then looking at the host side again for what changed and what must not have changed.
 * Every test body is a value-parameterized test, run once per host kind by the instantiations at
 * the end. Failures are seen in two forms: the try_ calls return a DosError, while the plain calls
 * stop the program, which stop_of catches and turns into an exit code and last words. The
 * growing-file fixture adds a handler that lengthens the file whenever a reader reaches its end.
 * Most refusal tests end by listing the directory, so a stray file left by a refused call shows up
 * too.
 */
#include "platform/files/dosfs.h"

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/files/dosfs_test.h"

namespace {

namespace dosfs = platform::dosfs;
using platform::DosError;

using test::Bytes;
using test::DosFsTest;
using test::HostKind;

// The file is found whatever the case of the typed name, on a host that may itself tell cases
// apart.
TEST_P(DosFsTest, OpensWithoutRegardToCase) {
  make_file("Test.Txt", "hello");
  for (const char* name : {"TEST.TXT", "test.txt", "tEsT.tXt"}) {
    EXPECT_EQ(read_all(name), "hello") << name;
  }
  // name() gives the name as it was typed, not the spelling of the entry found. The last words of
  // a stop follow the same rule.
  EXPECT_EQ(dosfs::open_read("test.TXT").name(), "test.TXT");
}

// Names cross between two encodings: in code page 437 the small e-acute is byte 82 hex and the
// capital is 90 hex, while in UTF-8 they are the pairs C3 A9 and C3 89. The case folding has to
// work on such letters as well as on A to Z.
TEST_P(DosFsTest, CodePage437NamesMeetUtf8HostNames) {
  make_file("caf\xC3\xA9.txt", "coffee");
  EXPECT_EQ(read_all("CAF\x90.TXT"), "coffee");  // E-acute
  EXPECT_EQ(search("*.TXT", dosfs::kPlainFiles).names, std::vector<std::string>{"CAF\x90.TXT"});
  // A new name is stored in capitals, so the two small letters typed here reach the host as C3 89.
  // The hex escape ends before the t only because t is no hex digit; a letter from a to f there
  // would be swallowed into the escape.
  dosfs::create("\x82t\x82.txt").close();  // e-acute, lower case
  EXPECT_TRUE(exists("\xC3\x89T\xC3\x89.TXT"));
}

// Tells the two "not found" codes apart. A fault in the last component gives FileNotFound; a fault
// on the way to it gives PathNotFound, be it a missing directory, a file used as one, a wildcard,
// or another drive than C.
TEST_P(DosFsTest, OpenFailures) {
  make_file("A.TXT", "a");
  make_file("RO.TXT", "ro", true);
  make_dir("SUB");
  const std::pair<const char*, DosError> cases[] = {
      {"MISSING.TXT", DosError::FileNotFound},  {"SUB\\MISSING.TXT", DosError::FileNotFound},
      {"NODIR\\A.TXT", DosError::PathNotFound}, {"A.TXT\\B.TXT", DosError::PathNotFound},
      {"S?B\\A.TXT", DosError::PathNotFound},   {"D:A.TXT", DosError::PathNotFound},
      {"*.TXT", DosError::FileNotFound},        {"SUB", DosError::AccessDenied},
      {"RO.TXT", DosError::AccessDenied},
  };
  // A failed open must leave the File closed, so the caller can test is_open() instead of keeping
  // the code.
  for (const auto& [name, code] : cases) {
    dosfs::File file;
    EXPECT_EQ(dosfs::try_open_read(name, file), code) << name;
    EXPECT_FALSE(file.is_open()) << name;
  }
}

// The same kind of file that try_open_read denies in OpenFailures opens here, since opening as
// text does not ask for the right to write. A directory is denied by both.
TEST_P(DosFsTest, ReadOnlyFileOpensAsText) {
  make_file("RO.TXT", "line\r\n", true);
  dosfs::File file;
  ASSERT_EQ(dosfs::try_open_text("ro.txt", file), DosError::None);
  EXPECT_EQ(file.read_line(), "line");
  dosfs::File dir;
  make_dir("SUB");
  EXPECT_EQ(dosfs::try_open_text("SUB", dir), DosError::AccessDenied);
}

// The exit code is the DOS error number, and the message pads it to three digits: error 2 is
// printed as 002. Names appear as typed, and a failed replace reports itself as a rename.
TEST_P(DosFsTest, StopsNameTheOperationAndTheFile) {
  make_file("RO.TXT", "ro", true);
  make_file("A.TXT", "a");
  make_file("B.TXT", "b");
  struct Case {
    std::function<void()> body;
    int exit_code;
    const char* last_words;
  };
  // The cases share one set of files, which works because each of them must fail without changing
  // anything. B.TXT is there so that the rename meets an existing target; without it the rename
  // would go through and a.txt would be gone for the next case.
  const Case cases[] = {
      {[] { dosfs::open_read("MISSING.TXT"); }, 2, "Runtime error 002 at open MISSING.TXT."},
      {[] { dosfs::open_read("NODIR\\X"); }, 3, "Runtime error 003 at open NODIR\\X."},
      {[] { dosfs::erase("RO.TXT"); }, 5, "Runtime error 005 at erase RO.TXT."},
      {[] { dosfs::create("Ro.Txt"); }, 5, "Runtime error 005 at create Ro.Txt."},
      {[] { dosfs::rename("a.txt", "B.TXT"); }, 5, "Runtime error 005 at rename a.txt to B.TXT."},
      {[] { dosfs::replace("a.txt", "Ro.Txt"); }, 5,
       "Runtime error 005 at rename a.txt to Ro.Txt."},
      {[] { dosfs::change_directory("NODIR"); }, 3, "Runtime error 003 at chdir NODIR."},
  };
  for (const Case& c : cases) {
    const Stop end = stop_of(c.body);
    EXPECT_EQ(end.exit_code, c.exit_code) << c.last_words;
    EXPECT_EQ(end.last_words, c.last_words);
  }
}

// The order is that of the DOS names, not of the host's. Sorted by host bytes, Zed.Txt would come
// before b.txt, because capitals sort before small letters; as ZED.TXT it comes last.
TEST_P(DosFsTest, SearchTakesNameOrder) {
  for (const char* name : {"b.txt", "Zed.Txt", "c.doc", "A.TXT", "notes"}) make_file(name, "x");
  EXPECT_EQ(search("*.TXT", dosfs::kPlainFiles).names,
            (std::vector<std::string>{"A.TXT", "B.TXT", "ZED.TXT"}));
  // The pattern *.* also takes names without an extension, such as NOTES.
  EXPECT_EQ(search("*.*", dosfs::kPlainFiles).names,
            (std::vector<std::string>{"A.TXT", "B.TXT", "C.DOC", "NOTES", "ZED.TXT"}));

  // A pattern without wildcards is a search with at most one match. The end after a match is
  // NoMoreFiles, whereas a first_match that finds nothing gives FileNotFound.
  dosfs::Search s;
  ASSERT_EQ(s.first_match("c.doc", dosfs::kAnyEntry), DosError::None);
  EXPECT_EQ(s.record().name, "C.DOC");
  EXPECT_EQ(s.record().size, 1u);
  EXPECT_EQ(s.next_match(), DosError::NoMoreFiles);
}

// Attributes are sums of the DOS bits: 1 read-only, 2 hidden, 16 directory, 32 archive. So 33 is a
// read-only file and 34 a hidden one. The plain mask leaves out hidden entries and directories but
// still shows read-only files.
TEST_P(DosFsTest, MaskDecidesWhatShows) {
  make_file("plain.txt", "12345");
  make_file("ro.txt", "", true);
  make_file(".hidden", "");
  make_dir("sub");
  const auto plain = search("*.*", dosfs::kPlainFiles);
  EXPECT_EQ(plain.names, (std::vector<std::string>{"PLAIN.TXT", "RO.TXT"}));
  EXPECT_EQ(plain.attributes, (std::vector<int>{32, 33}));
  // Never "." or "..".
  const auto any = search("*.*", dosfs::kAnyEntry);
  // A leading dot makes a file hidden, and as DOS cannot hold such a name it is listed under an
  // alias, HIDDEN~1, which also decides its place in the order.
  EXPECT_EQ(any.names, (std::vector<std::string>{"HIDDEN~1", "PLAIN.TXT", "RO.TXT", "SUB"}));
  EXPECT_EQ(any.attributes, (std::vector<int>{34, 32, 33, 16}));

  // The existence test: a typed hidden name is found with mask 63 only.
  dosfs::Search s;
  // One Search object is used again and again: each first_match starts afresh, whatever the search
  // before it had reached.
  EXPECT_EQ(s.first_match(".hidden", dosfs::kAnyEntry), DosError::None);
  EXPECT_EQ(s.record().attributes, 34);
  EXPECT_EQ(s.first_match(".hidden", dosfs::kPlainFiles), DosError::FileNotFound);
  EXPECT_EQ(s.first_match("SUB", dosfs::kAnyEntry), DosError::None);
  EXPECT_EQ(s.record().attributes, 16);
  EXPECT_EQ(s.first_match("SUB", dosfs::kPlainFiles), DosError::FileNotFound);
}

// The names come from the listing made by first_match, but size and the read-only bit are read
// only when record() is called.
TEST_P(DosFsTest, SearchReadsSizeAndReadOnlyWhenAsked) {
  make_file("A.TXT", "12345");
  make_file("B.TXT", "ro", true);
  make_file("C.TXT", "gone");
  dosfs::Search s;
  // No record() is asked for before the file changes below, so a size of 7 proves that the read
  // happens at the call; at the time of the listing the file had 5 bytes.
  ASSERT_EQ(s.first_match("*.TXT", dosfs::kPlainFiles), DosError::None);
  EXPECT_EQ(s.name(), "A.TXT");
  make_file("A.TXT", "1234567");  // changed after the listing: read when asked
  EXPECT_EQ(s.record().size, 7u);
  EXPECT_EQ(s.record().attributes, dosfs::kArchive);
  ASSERT_EQ(s.next_match(), DosError::None);
  EXPECT_EQ(s.record().attributes, dosfs::kArchive | dosfs::kReadOnly);
  EXPECT_EQ(s.record().size, 2u);
  // The file goes before the search steps to it, so its name and archive bit can come only from
  // the listing. The size was never read, hence 0 and not 4.
  remove_file("C.TXT");
  ASSERT_EQ(s.next_match(), DosError::None);
  // Gone since the listing: what the listing told stays.
  EXPECT_EQ(s.name(), "C.TXT");
  EXPECT_EQ(s.record().attributes, dosfs::kArchive);
  EXPECT_EQ(s.record().size, 0u);
  EXPECT_EQ(s.next_match(), DosError::NoMoreFiles);
}

// Wildcards are taken in the last component only, so a pattern in a directory part is a path that
// does not exist. A trailing backslash leaves an empty last component, which matches nothing:
// FileNotFound, as the directory itself was found.
TEST_P(DosFsTest, SearchFailures) {
  make_dir("SUB");
  make_file("SUB/A.TXT", "a");
  const std::pair<const char*, DosError> cases[] = {
      {"*.XYZ", DosError::FileNotFound},           {"NODIR\\*.*", DosError::PathNotFound},
      {"S?B\\*.*", DosError::PathNotFound},        {"*\\A.TXT", DosError::PathNotFound},
      {"SUB\\A.TXT\\*.*", DosError::PathNotFound}, {"D:*.*", DosError::PathNotFound},
      {"SUB\\", DosError::FileNotFound},
  };
  for (const auto& [pattern, code] : cases) {
    dosfs::Search s;
    EXPECT_EQ(s.first_match(pattern, dosfs::kAnyEntry), code) << pattern;
  }
  EXPECT_EQ(search("sub\\*.*", dosfs::kPlainFiles).names, std::vector<std::string>{"A.TXT"});
  // Slash and backslash both separate, and a run of them counts as one.
  EXPECT_EQ(search("SUB//\\a.txt", dosfs::kPlainFiles).names, std::vector<std::string>{"A.TXT"});
}

// The refusal has to come before anything is truncated or removed, which is why the contents are
// compared at the end and not only the codes.
TEST_P(DosFsTest, DirectoriesAndReadOnlyFilesAreRefused) {
  make_dir("SUB");
  make_file("RO.TXT", "keep", true);
  for (const char* name : {"SUB", "RO.TXT"}) {
    dosfs::File file;
    EXPECT_EQ(dosfs::try_create(name, file), DosError::AccessDenied) << name;
    EXPECT_EQ(stop_of([&] { dosfs::erase(name); }).exit_code, 5) << name;
  }
  EXPECT_TRUE(is_directory("SUB"));
  EXPECT_EQ(read_file("RO.TXT"), test::bytes_of("keep"));
}

// Whatever the search accepts is what the open opens.
TEST_P(DosFsTest, SearchAndOpenResolveANameAlike) {
  // The typed names reach these files only after the DOS cut: testfile1 has nine characters and is
  // cut to the eight of TESTFILE, and blanks at the end of the base name or the extension are
  // dropped.
  make_file("TESTFILE.TXT", "eight");
  make_file("yapp.in", "capture");
  for (const char* typed : {"testfile1.txt", "TESTFILE.TXT ", "yapp.in ", "YAPP .IN"}) {
    dosfs::Search s;
    ASSERT_EQ(s.first_match(typed, dosfs::kAnyEntry), DosError::None) << typed;
    dosfs::File file;
    EXPECT_EQ(dosfs::try_open_read(typed, file), DosError::None) << typed;
    EXPECT_TRUE(dosfs::same_file(typed, s.record().name)) << typed;
  }
  // A new long name is created as it is, never onto the file its cut names.
  dosfs::create("testfile1.txt").close();
  EXPECT_EQ(read_file("TESTFILE.TXT"), test::bytes_of("eight"));
  EXPECT_TRUE(exists("TESTFILE1.TXT"));
}

// DEL is a character of DOS names: created, listed and opened again.
TEST_P(DosFsTest, DelInANameIsAnOrdinaryCharacter) {
  dosfs::File file = dosfs::create("A\x7F.TXT");
  file.write_text("del");
  file.close();
  EXPECT_TRUE(exists("A\x7F.TXT"));
  EXPECT_EQ(search("*.*", dosfs::kPlainFiles).names, std::vector<std::string>{"A\x7F.TXT"});
  EXPECT_EQ(read_all("a\x7F.txt"), "del");
}

// A new file gets its name in capitals, while an existing one keeps the spelling the host has and
// loses only its contents. Were the old entry not found without regard to case, a host that tells
// cases apart would end up with both Data.Txt and DATA.TXT.
TEST_P(DosFsTest, CreateSpelling) {
  dosfs::create("new.txt").close();
  make_file("Data.Txt", "old contents");
  dosfs::File file = dosfs::create("DATA.TXT");
  file.write_text("new");
  file.close();
  EXPECT_EQ(list(), (std::vector<std::string>{"Data.Txt", "NEW.TXT"}));
  EXPECT_EQ(read_file("Data.Txt"), test::bytes_of("new"));
}

// Covers wildcards, a colon, a bar, a control character, a leading dot, and last components that
// are empty or name a directory. All give AccessDenied, but a missing directory on the way still
// gives PathNotFound.
TEST_P(DosFsTest, NamesDosCannotHoldAreNotCreated) {
  make_dir("SUB");
  for (const char* name : {".profile", "A*B", "A?B", "AB:C", "A|B", "", "..", "SUB\\", "A\x01"}) {
    dosfs::File file;
    EXPECT_EQ(dosfs::try_create(name, file), DosError::AccessDenied) << name;
  }
  dosfs::File file;
  EXPECT_EQ(dosfs::try_create("NODIR\\A.TXT", file), DosError::PathNotFound);
  // Nothing may have been made under a changed name either, such as the part of AB:C before the
  // colon.
  EXPECT_EQ(list(), std::vector<std::string>{"SUB"});
}

// Unlike a replace, a rename never takes over an existing name, in any case spelling. The three
// refusals come first and are checked to leave the list as it was, since the later move needs
// A.TXT still in place.
TEST_P(DosFsTest, Rename) {
  make_file("a.txt", "a");
  make_file("B.TXT", "b");
  make_dir("SUB");
  EXPECT_EQ(stop_of([] { dosfs::rename("A.TXT", "b.txt"); }).exit_code, 5);
  EXPECT_EQ(stop_of([] { dosfs::rename("A.TXT", ".profile"); }).exit_code, 5);
  EXPECT_EQ(stop_of([] { dosfs::rename("MISSING", "X"); }).exit_code, 2);
  EXPECT_EQ(list(), (std::vector<std::string>{"B.TXT", "SUB", "a.txt"}));

  // A rename may move a file into another directory. The new name is put in capitals as for a
  // create.
  dosfs::rename("A.TXT", "sub\\moved.bak");
  EXPECT_EQ(list(), (std::vector<std::string>{"B.TXT", "SUB"}));
  EXPECT_EQ(read_file("SUB/MOVED.BAK"), test::bytes_of("a"));
}

// A name DOS would cut is neither created nor given: a host would keep its
// trailing blanks and dots (or, on Windows, drop them and reach another file).
TEST_P(DosFsTest, NamesEndingInABlankOrADotAreNeitherCreatedNorGiven) {
  // REPORT.TXT stands where the cut form of the first name would lead: if the blank were dropped,
  // the create would empty this file. Look-ups differ, as they do accept such names (see
  // SearchAndOpenResolveANameAlike).
  make_file("A.TXT", "a");
  make_file("REPORT.TXT", "report");
  make_dir("SUB");
  for (const char* name : {"REPORT.TXT ", "REPORT ", "NEW.", "REPORT.TXT.", " ", "SUB\\B.TXT "}) {
    dosfs::File file;
    EXPECT_EQ(dosfs::try_create(name, file), DosError::AccessDenied) << '"' << name << '"';
    EXPECT_EQ(stop_of([&] { dosfs::rename("A.TXT", name); }).exit_code, 5) << '"' << name << '"';
    EXPECT_EQ(dosfs::try_replace("A.TXT", name), DosError::AccessDenied) << '"' << name << '"';
  }
  EXPECT_EQ(list(), (std::vector<std::string>{"A.TXT", "REPORT.TXT", "SUB"}));
  EXPECT_EQ(list("SUB"), std::vector<std::string>{});
  EXPECT_EQ(read_file("REPORT.TXT"), test::bytes_of("report"));
}

// Source and target are typed in capitals though neither is spelled so on the host; both must be
// resolved to their entries first, or a second file YAPP.BRK could appear beside Yapp.Brk.
TEST_P(DosFsTest, ReplaceGivesTheNameInOneStep) {
  make_file("new.dat", "new");
  make_file("Yapp.Brk", "old");
  dosfs::replace("NEW.DAT", "YAPP.BRK");
  // The file replaced keeps its spelling.
  EXPECT_EQ(list(), std::vector<std::string>{"Yapp.Brk"});
  EXPECT_EQ(read_file("Yapp.Brk"), test::bytes_of("new"));
  // With no file of the new name, a replace is a rename.
  make_dir("SUB");
  dosfs::replace("yapp.brk", "sub\\moved.brk");
  EXPECT_EQ(list(), std::vector<std::string>{"SUB"});
  EXPECT_EQ(read_file("SUB/MOVED.BRK"), test::bytes_of("new"));
}

// Only an ordinary file may be replaced. The target is judged by the entry it leads to, so an
// alias of a hidden file is refused like the file itself, and so is a roundabout path back to the
// source.
TEST_P(DosFsTest, ReplaceRefusesWhatCreateRefuses) {
  make_file("A.TXT", "a");
  make_file("RO.TXT", "ro", true);
  make_file(".hidden", "hidden");
  make_dir("SUB");
  const struct {
    const char* from;
    const char* to;
    DosError error;
  } cases[] = {
      {"A.TXT", "RO.TXT", DosError::AccessDenied},
      {"A.TXT", "sub", DosError::AccessDenied},
      {"A.TXT", "HIDDEN~1", DosError::AccessDenied},
      {"A.TXT", ".profile", DosError::AccessDenied},
      {"A.TXT", "*.TXT", DosError::AccessDenied},
      {"A.TXT", "a.txt", DosError::AccessDenied},  // itself
      {"A.TXT", "SUB\\..\\A.TXT", DosError::AccessDenied},
      {"MISSING.TXT", "B.TXT", DosError::FileNotFound},
      {"A.TXT", "NODIR\\B.TXT", DosError::PathNotFound},
  };
  // Each refusal must come before any change, which lets all cases run on the same four entries
  // and be checked once at the end.
  for (const auto& c : cases) {
    EXPECT_EQ(dosfs::try_replace(c.from, c.to), c.error) << c.from << " to " << c.to;
  }
  EXPECT_EQ(list(), (std::vector<std::string>{".hidden", "A.TXT", "RO.TXT", "SUB"}));
  EXPECT_EQ(read_file("A.TXT"), test::bytes_of("a"));
  EXPECT_EQ(read_file("RO.TXT"), test::bytes_of("ro"));
  EXPECT_EQ(read_file(".hidden"), test::bytes_of("hidden"));
}

// Both directories hold the name, so an erase that lost the directory part would remove the wrong
// file, and the second check would show it.
TEST_P(DosFsTest, EraseInAnotherDirectoryLeavesTheCurrentOne) {
  make_file("A.TXT", "here");
  make_dir("SUB");
  make_file("SUB/a.txt", "there");
  dosfs::erase("SUB\\A.TXT");
  EXPECT_FALSE(exists("SUB/a.txt"));
  EXPECT_EQ(read_file("A.TXT"), test::bytes_of("here"));
}

TEST_P(DosFsTest, TextLines) {
  const std::string long_line(300, 'x');
  // CR LF, LF alone and CR alone each end a line. Of the 300 x's, read_line gives the first 255
  // and drops the other 45, so the next call gives "lf" and not the rest. The LF straight after a
  // CR LF makes an empty line, and the last line needs no line end.
  make_file("T.TXT", "crlf\r\n" + long_line + "\r\nlf\ncr\rafter cr\r\n\nlast");
  dosfs::File file;
  ASSERT_EQ(dosfs::try_open_text("T.TXT", file), DosError::None);
  const std::vector<std::string> expected = {
      "crlf", std::string(255, 'x'), "lf", "cr", "after cr", "", "last"};
  for (const std::string& line : expected) {
    EXPECT_FALSE(file.at_end_of_text());
    EXPECT_EQ(file.read_line(), line);
  }
  EXPECT_TRUE(file.at_end_of_text());
  // Reading on past the end gives an empty line, the same as a real empty line does, so callers
  // have to ask at_end_of_text() first.
  EXPECT_EQ(file.read_line(), "");
}

// 65535 letters and the CR make 65536 bytes, exactly 64 KiB. If the CR were forgotten at the
// refill, the LF would count as a line end of its own and the second read would give an empty line
// instead of "b".
TEST_P(DosFsTest, LineEndAcrossTheReadBuffer) {
  // The CR ends one 64 KiB read and the LF begins the next.
  make_file("T.TXT", std::string(65535, 'a') + "\r\nb\r\n");
  dosfs::File file;
  ASSERT_EQ(dosfs::try_open_text("T.TXT", file), DosError::None);
  EXPECT_EQ(file.read_line(), std::string(255, 'a'));
  EXPECT_EQ(file.read_line(), "b");
  EXPECT_TRUE(file.at_end_of_text());
}

// end_line() writes both bytes itself, and write_text() adds none, so two end_line() calls in a
// row make one empty line.
TEST_P(DosFsTest, TextIsWrittenWithCrLf) {
  dosfs::File file = dosfs::create("OUT.TXT");
  file.write_text("one");
  file.end_line();
  file.end_line();
  file.write_text("two");
  file.end_line();
  file.close();
  EXPECT_EQ(read_file("OUT.TXT"), test::bytes_of("one\r\n\r\ntwo\r\n"));
}

TEST_P(DosFsTest, BinaryBlocks) {
  Bytes data(100000);
  // The term i * 7 alone would repeat every 256 bytes. Adding i / 256 makes each stretch differ:
  // byte 0 is 0 and byte 256 is 1, so a block read from the wrong place is noticed.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + i / 256);
  {
    dosfs::File out = dosfs::create("DATA.BIN");
    EXPECT_EQ(out.write_block({data.data(), 70000}), 70000u);
    EXPECT_EQ(out.write_block({data.data() + 70000, 30000}), 30000u);
  }  // closed by its destructor, keeping what was written
  ASSERT_EQ(read_file("DATA.BIN"), data);

  dosfs::File in = dosfs::open_read("data.bin");
  Bytes got;
  uint8_t one;
  // Reading a single byte first puts the later reads of 257 bytes at odd offsets, so they do not
  // line up with any buffer of a round size.
  ASSERT_EQ(in.read_block({&one, 1}), 1u);
  got.push_back(one);
  uint8_t buffer[257];
  while (size_t n = in.read_block(buffer)) {
    // A block may be short only at the end of the file. Here 99999 bytes remain: 389 full blocks,
    // then one of 26.
    EXPECT_TRUE(n == sizeof buffer || got.size() + n == data.size());
    got.insert(got.end(), buffer, buffer + n);
  }
  EXPECT_EQ(got, data);
  EXPECT_EQ(in.read_block(buffer), 0u);
  // Having met the end must not stick: after a rewind the first byte can be read again.
  in.rewind();
  ASSERT_EQ(in.read_block({&one, 1}), 1u);
  EXPECT_EQ(one, data[0]);
}

// A file still being written, GROW.IN of 1, 2, 3: at its end the handler,
// asked with the count of bytes read (kept in `asked`), appends a 4 itself,
// as the writer would, twice, and then says to take the end.
class GrowingFileTest : public DosFsTest {
 protected:
  // The handler holds the fixture, not the File, so it stays valid when the File is returned; the
  // fixture outlives the test's local files.
  dosfs::File open_growing() {
    make_file("GROW.IN", grown_);
    dosfs::File in = dosfs::open_read("GROW.IN");
    in.on_end([this](uint64_t bytes_read) {
      // True means "look again", false means "take the end". The first two calls lengthen the file
      // to 4 and then 5 bytes; the third returns false, without which a reader wanting more bytes
      // would go on asking for ever.
      asked.push_back(bytes_read);
      if (asked.size() > 2) return false;
      grown_.push_back(4);
      // The whole file is written again, one byte longer. Its beginning is unchanged, so the bytes
      // already read and the reader's position still hold.
      make_file("GROW.IN", grown_);
      return true;
    });
    return in;
  }

  std::vector<uint64_t> asked;

 private:
  // Must match the contents of GROW.IN at all times, as each growth writes the file from here.
  Bytes grown_{1, 2, 3};
};

// A read at the end of a growing file asks the handler. The position counts
// every byte read.
TEST_P(GrowingFileTest, AReadAtTheEndAsksTheHandler) {
  dosfs::File in = open_growing();
  uint8_t buffer[8] = {};
  // Two of the three bytes are there, so the handler is not asked: the first count it sees is 3,
  // from the next read.
  EXPECT_EQ(in.read_block({buffer, 2}), 2u);
  EXPECT_EQ(in.position(), 2u);
  // One byte there, two appended one at a time, then the end is taken.
  EXPECT_EQ(in.read_block(buffer), 3u);
  EXPECT_EQ((Bytes(buffer, buffer + 3)), (Bytes{3, 4, 4}));
  EXPECT_EQ(asked, (std::vector<uint64_t>{3, 4, 5}));
  EXPECT_EQ(in.position(), 5u);
  // Without a handler the end is the end at once.
  in.on_end({});
  EXPECT_EQ(in.read_block(buffer), 0u);
  // After the end was taken, the position can still be set back into the file.
  in.seek(1);
  EXPECT_EQ(in.position(), 1u);
}

// What a log rotation does to a file read while it grows: the name given to
// another file, or to none. The open file tells whether a name still reaches
// it, and reads on; it may be renamed and erased while it is open.
TEST_P(DosFsTest, AnOpenFileTellsWhetherANameStillReachesIt) {
  make_file("LOG.IN", "old");
  make_file("OTHER.IN", "other");
  dosfs::File log = dosfs::open_read("log.in");
  EXPECT_TRUE(log.is_reached_by("LOG.IN"));
  EXPECT_TRUE(log.is_reached_by(dos_dir() + "\\log.in"));
  EXPECT_FALSE(log.is_reached_by("OTHER.IN"));
  // A name that leads nowhere answers false; it is no error and does not stop the program.
  EXPECT_FALSE(log.is_reached_by("MISSING.IN"));

  dosfs::rename("LOG.IN", "LOG.OLD");
  EXPECT_FALSE(log.is_reached_by("LOG.IN"));
  EXPECT_TRUE(log.is_reached_by("LOG.OLD"));
  // A new file under the old name must not be taken for the open one: what counts is which file
  // the name leads to, not how it is spelled.
  make_file("LOG.IN", "new");
  EXPECT_FALSE(log.is_reached_by("LOG.IN"));
  EXPECT_TRUE(log.is_reached_by("LOG.OLD"));
  // The bytes of the file opened, not of the one under its name now.
  uint8_t buffer[8] = {};
  EXPECT_EQ(log.read_block(buffer), 3u);
  EXPECT_EQ((Bytes(buffer, buffer + 3)), test::bytes_of("old"));
  log.close();
  // A closed file is reached by no name, not even one that exists.
  EXPECT_FALSE(log.is_reached_by("LOG.IN"));
  EXPECT_EQ(read_all("LOG.IN"), "new");
}

// A file erased while it is open: its name reaches it no more, and it reads
// on. (Windows keeps the name until the last handle closes, but opens it no
// more: dosfs_win_test.cpp.)
TEST_P(DosFsTest, AFileErasedWhileOpenIsReachedNoMore) {
#ifdef _WIN32
  GTEST_SKIP() << "the Windows form of this test is in dosfs_win_test.cpp";
#endif
  make_file("LOG.IN", "old");
  dosfs::File log = dosfs::open_read("LOG.IN");
  dosfs::erase("LOG.IN");
  EXPECT_FALSE(log.is_reached_by("LOG.IN"));
  uint8_t buffer[8] = {};
  EXPECT_EQ(log.read_block(buffer), 3u);
  // The log is still open here, so this is a second file beside the erased one, although the name
  // is the same.
  make_file("LOG.IN", "new");
  EXPECT_FALSE(log.is_reached_by("LOG.IN"));
}

// Read in place, a growing file asks the handler as read_block does: a peek
// that needs more bytes than there are, and a skip past the end.
TEST_P(GrowingFileTest, PeekAndSkipAtTheEndAskTheHandler) {
  dosfs::File in = open_growing();
  // Three bytes are there and four are wanted, so the handler is asked once, at 3, and its one
  // added byte is enough.
  const std::span<const uint8_t> seen = in.peek(4);
  EXPECT_EQ(Bytes(seen.begin(), seen.end()), (Bytes{1, 2, 3, 4}));
  EXPECT_EQ(asked, std::vector<uint64_t>{3});
  // The peek did not move the position, so the skip counts from the start: it passes the 4 bytes
  // seen, gets a fifth from the handler, is then told to take the end, and gives 5 of the 6 asked
  // for.
  EXPECT_EQ(in.skip(6), 5u);
  EXPECT_EQ(asked, (std::vector<uint64_t>{3, 4, 5}));
  EXPECT_EQ(in.position(), 5u);
}

// Gathered writes wait in memory, so an operation that looks at names or sizes could otherwise see
// a file that is too short. Each kind of operation is tried after a fresh block.
TEST_P(DosFsTest, GatheredWritesAreOutBeforeAnyOperationOnAName) {
  make_file("OTHER.TXT", "other");
  make_dir("SUB");
  dosfs::File out = dosfs::create("OUT.BIN");
  out.gather([](uint64_t, DosError) { ADD_FAILURE() << "no write fails here"; });
  const std::pair<const char*, std::function<void()>> operations[] = {
      {"a search", [] { (void)dosfs::Search().first_match("*.*", dosfs::kAnyEntry); }},
      {"an open", [] { dosfs::open_read("other.txt").close(); }},
      {"a create", [] { dosfs::create("NEW.TXT").close(); }},
      {"a rename", [] { dosfs::rename("NEW.TXT", "NEWER.TXT"); }},
      {"a replace", [] { dosfs::replace("NEWER.TXT", "NEWEST.TXT"); }},
      {"an erase", [] { dosfs::erase("NEWEST.TXT"); }},
      {"a change of directory", [] { dosfs::change_directory("SUB"); }},
      {"a look-up", [] { (void)dosfs::same_file("..\\OTHER.TXT", "..\\other.txt"); }},
  };
  const Bytes block(300, 0x5A);
  uintmax_t written = 0;
  for (const auto& [what, operation] : operations) {
    ASSERT_EQ(out.write_block(block), block.size());
    written += block.size();
    // Without this check the test would prove nothing: if the block had gone out at once, the
    // sizes would agree whatever the operation did.
    ASSERT_LT(read_file("OUT.BIN").size(), written) << "the writes are gathered";
    operation();
    EXPECT_EQ(read_file("OUT.BIN").size(), written) << what;
  }
  out.close();
}

TEST_P(DosFsTest, DrivePaths) {
  make_dir("SUB");
  make_file("SUB/A.TXT", "a");
  const std::string sub = dos_dir() + "\\sub\\";
  EXPECT_EQ(read_all(sub + "A.TXT"), "a");
  // substr(1) drops the drive letter, so the same path is tried with a small c here and with
  // another drive below.
  EXPECT_EQ(read_all("c" + sub.substr(1) + "a.txt"), "a");
  EXPECT_EQ(read_all("C:SUB\\A.TXT"), "a");  // the current directory of drive C
  dosfs::File file;
  EXPECT_EQ(dosfs::try_open_read("D" + sub.substr(1) + "A.TXT", file), DosError::PathNotFound);
  EXPECT_EQ(search(sub + "*.*", dosfs::kPlainFiles).names, std::vector<std::string>{"A.TXT"});
}

TEST_P(DosFsTest, CurrentDirectory) {
  EXPECT_EQ(dosfs::current_directory(), dos_dir());
  make_dir("Sub/deep");
  // An empty path or a bare drive letter names the current directory, so the change succeeds and
  // moves nowhere.
  for (const char* unchanged : {"", "C:", "c:"}) {
    EXPECT_EQ(dosfs::try_change_directory(unchanged), DosError::None) << unchanged;
    EXPECT_EQ(dosfs::current_directory(), dos_dir()) << unchanged;
  }
  for (const char* bad : {"D:", "NODIR", "S*B", "D:\\"}) {
    EXPECT_EQ(dosfs::try_change_directory(bad), DosError::PathNotFound) << bad;
  }
  // One trailing backslash is accepted here, unlike in a search or a create. The result shows the
  // host's spelling, Sub\deep, not the one typed.
  dosfs::change_directory("SUB\\DEEP\\");
  EXPECT_EQ(dosfs::current_directory(), dos_dir() + "\\Sub\\deep");
  dosfs::change_directory("..");
  EXPECT_EQ(dosfs::current_directory(), dos_dir() + "\\Sub");
  dosfs::change_directory("C:\\");
  EXPECT_EQ(dosfs::current_directory(), "C:\\");
}

// The names are compared by the file they lead to, so case, a detour through SUB and a full path
// make no difference. A missing file is the same as nothing, itself included.
TEST_P(DosFsTest, SameFile) {
  make_file("a.txt", "a");
  make_file("b.txt", "b");
  make_dir("SUB");
  EXPECT_TRUE(dosfs::same_file("A.TXT", "a.txt"));
  EXPECT_TRUE(dosfs::same_file("A.TXT", "SUB\\..\\A.TXT"));
  EXPECT_TRUE(dosfs::same_file("A.TXT", dos_dir() + "\\A.TXT"));
  EXPECT_FALSE(dosfs::same_file("A.TXT", "B.TXT"));
  EXPECT_FALSE(dosfs::same_file("A.TXT", "MISSING.TXT"));
  EXPECT_FALSE(dosfs::same_file("MISSING.TXT", "MISSING.TXT"));
}

// One operation resolves both names in each directory with one view of it,
// and the views of two directories are never taken for each other.
TEST_P(DosFsTest, SameFileAndRenameThroughAliasesInTwoDirectories) {
  // Both directories hold the same long name, and so the same alias REPORT~1.TXT. A listing kept
  // from one and used for the other would make two different files look like one.
  make_file("Report 2024.txt", "here");
  make_dir("SUB");
  make_file("SUB/Report 2024.txt", "there");
  EXPECT_TRUE(dosfs::same_file("REPORT~1.TXT", "report 2024.txt"));
  EXPECT_TRUE(dosfs::same_file("sub\\report~1.txt", "SUB\\Report 2024.txt"));
  EXPECT_FALSE(dosfs::same_file("REPORT~1.TXT", "SUB\\REPORT~1.TXT"));
  EXPECT_FALSE(dosfs::same_file("SUB\\REPORT~1.TXT", "REPORT~1.TXT"));

  // This has to come first: it frees the alias in SUB. The next rename then gives REPORT~1.TXT as
  // a real name, which would be refused while the alias still stood for a file there.
  dosfs::rename("SUB\\REPORT~1.TXT", "SUB\\MOVED.TXT");
  dosfs::rename("REPORT~1.TXT", "SUB\\REPORT~1.TXT");
  EXPECT_EQ(list(), std::vector<std::string>{"SUB"});
  EXPECT_EQ(read_file("SUB/MOVED.TXT"), test::bytes_of("there"));
  EXPECT_EQ(read_file("SUB/REPORT~1.TXT"), test::bytes_of("here"));
}

// Every test of the file service on both hosts, named by the host.
const auto kHosts = ::testing::Values(HostKind::Real, HostKind::Memory);
// Gives each run a readable suffix in place of an index, so a failure tells which host it happened
// on.
const auto kHostName = [](const ::testing::TestParamInfo<HostKind>& info) {
  return test::name_of(info.param);
};
INSTANTIATE_TEST_SUITE_P(Hosts, DosFsTest, kHosts, kHostName);
// A derived fixture is a suite of its own and does not inherit the instantiation of DosFsTest;
// without this line its tests would not run.
INSTANTIATE_TEST_SUITE_P(Hosts, GrowingFileTest, kHosts, kHostName);

}  // namespace
