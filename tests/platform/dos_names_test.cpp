/*
 * Checks the name rules between DOS paths and host file names with tables of inputs and expected
 * results. Typed paths are split, and patterns are matched against 8.3 names. The UTF-8 host names
 * of a directory get their short names as one list, and a lookup answers with an index into the
 * host list.
 */
#include "platform/dos_names.h"

#include "platform/dos_attributes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace dos_names = platform::dos_names;

using Names = std::vector<std::string>;

TEST(DosNames, Split) {
  struct Case {
    const char* name;
    char drive;
    bool rooted;
    Names directories;
    const char* last;
  };
  const Case cases[] = {
      {"a.txt", 0, false, {}, "a.txt"},    {"C:\\DOWN\\A.TXT", 'C', true, {"DOWN"}, "A.TXT"},
      {"WORK/\\", 0, false, {"WORK"}, ""}, {"\\\\X//Y", 0, true, {"X"}, "Y"},
      {"d:FOO", 'd', false, {}, "FOO"},    {"..\\SUB\\.\\A", 0, false, {"..", "SUB", "."}, "A"},
      {"C:", 'C', false, {}, ""},          {"c:\\", 'c', true, {}, ""},
      {"1:A", 0, false, {}, "1:A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const dos_names::SplitName split = dos_names::split(c.name);
    EXPECT_EQ(split.drive, c.drive);
    EXPECT_EQ(split.rooted, c.rooted);
    EXPECT_EQ(split.directories, c.directories);
    EXPECT_EQ(split.name, c.last);
  }
}

TEST(DosNames, DirectoryPart) {
  // The part ends just after the last separator or the drive colon and keeps the typed spelling,
  // doubled slashes included.
  const std::pair<const char*, const char*> cases[] = {
      {"C:\\DOWN\\test.txt", "C:\\DOWN\\"},
      {"sub/a.txt", "sub/"},
      {"WORK/\\A", "WORK/\\"},
      {"c:a.txt", "c:"},
      {"a.txt", ""},
      {"\\a.txt", "\\"},
  };
  for (const auto& [typed, part] : cases) {
    EXPECT_EQ(dos_names::directory_part(typed), part) << typed;
  }
}

TEST(DosNames, WildcardMatch) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  };
  // Name and extension match separately, as if padded with blanks. A ? also takes a blank, so
  // TEST?.TXT admits TEST.TXT, but in TE?T it uses up the last T of TET and the final T meets a
  // blank. A pattern without a dot wants an empty extension, so * refuses A.TXT.
  const Case cases[] = {
      {"*.TXT", "TEST.TXT", true},
      {"*.txt", "TEST.TXT", true},
      {"*.TXT", "TEST.DOC", false},
      {"*.TXT", "TEST", false},
      {"*.*", "README", true},
      {"*.*", "A.B", true},
      {"*", "README", true},
      {"*", "A.TXT", false},
      {"*.", "README", true},
      {"*.", "A.TXT", false},
      {"TEST?.TXT", "TEST.TXT", true},
      {"TEST?.TXT", "TESTS.TXT", true},
      {"TEST?.TXT", "TESTER.TXT", false},
      {"TE?T.TXT", "TET.TXT", false},
      {"TE?T.TXT", "TEXT.TXT", true},
      {"A*B.TXT", "AXYZ.TXT", true},  // what follows `*` in its part is ignored
      {"*.T*", "A.TXT", true},
      {"*.T*", "A.DOC", false},
      {"*.T?", "A.T", true},
      {"YAPP.IN", "YAPP.IN", true},
      {"YAPP.IN", "YAPP.INF", false},
      {"YAPP", "YAPP.IN", false},
      {"LONGFILENAME.TXT", "LONGFILE.TXT", true},  // cut to 8.3 as DOS does
      {"\x82*.*", "\x90T\x90.TXT", true},          // e-acute folds to E-acute
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dos_names::wildcard_match(c.pattern, c.name), c.match)
        << c.pattern << " against " << c.name;
  }
}

TEST(DosNames, ValidShortName) {
  // Valid means already in short form: upper case, at most 8 and 3 characters, and no empty part
  // beside a dot.
  const std::pair<const char*, bool> cases[] = {
      {"A", true},
      {"TEST.TXT", true},
      {"12345678.123", true},
      {"REPORT~1.TXT", true},
      {"CAF\x90.TXT", true},
      {"$-_!.{}", true},
      {"", false},
      {"123456789", false},
      {"A.1234", false},
      {"A.", false},
      {".A", false},
      {"A.B.C", false},
      {"test.txt", false},
      {"A B", false},
      {"A+B", false},
      {"A[1]", false},
      {"A;1", false},
      {"A\x01", false},
      {"A\x7F.TXT", true},
  };
  for (const auto& [name, valid] : cases) {
    EXPECT_EQ(dos_names::is_valid_short_name(name), valid) << name;
  }
}

TEST(DosNames, CanCreate) {
  // Looser than a valid short name: long names, lower case and + pass. The literal after \x01 is
  // split because the hex escape would otherwise take in the B and give 0x1B.
  const std::pair<const char*, bool> cases[] = {
      {"TEST.TXT", true},
      {"report-2024.txt", true},
      {"A+B", true},
      {"CAF\x82", true},
      {"", false},
      {".", false},
      {"..", false},
      {".profile", false},
      {"A*B", false},
      {"A?B", false},
      {"A:B", false},
      {"A\"B", false},
      {"A<B", false},
      {"A>B", false},
      {"A|B", false},
      {"A\\B", false},
      {"A/B", false},
      {"A\x01"
       "B",
       false},
      {"A\x7F", true},  // DEL is allowed on a DOS disk
  };
  for (const auto& [name, creatable] : cases) {
    EXPECT_EQ(dos_names::can_create(name), creatable) << name;
  }
}

TEST(DosNames, ShortNamesOfADirectory) {
  const Names host = {"TEST.TXT",        "test.txt",        "Report 2024.txt",
                      "report-2024.doc", ".profile",        "readme",
                      "REPORT~1.TXT",    "caf\xC3\xA9.txt", "\xE2\x82\xACuro.txt"};
  // Results keep the host order. Report 2024.txt becomes REPORT~2.TXT because a later host file is
  // itself named REPORT~1.TXT, while under DOC the number 1 is free. The euro sign turns into _
  // and brings a number even to a short name.
  const Names expected = {"TEST.TXT", "TEST~1.TXT",   "REPORT~2.TXT", "REPORT~1.DOC", "PROFIL~1",
                          "README",   "REPORT~1.TXT", "CAF\x90.TXT",  "_URO~1.TXT"};
  EXPECT_EQ(dos_names::short_names(host), expected);
}

TEST(DosNames, AliasNumbersPastNineShortenTheBase) {
  Names host;
  // Eleven names share one base and an extension cut to TEX. The tenth needs two digits, so the
  // base drops from six letters to five and LONGN~10 still fits in eight.
  for (int i = 10; i <= 20; ++i) host.push_back("longname" + std::to_string(i) + ".text");
  const Names views = dos_names::short_names(host);
  EXPECT_EQ(views[0], "LONGNA~1.TEX");
  EXPECT_EQ(views[8], "LONGNA~9.TEX");
  EXPECT_EQ(views[9], "LONGN~10.TEX");
  EXPECT_EQ(views[10], "LONGN~11.TEX");
}

TEST(DosNames, FindEntry) {
  const Names host = {"Test.txt", "README", "report-2024.doc", "a.txt", "A.TXT", "caf\xC3\xA9"};
  // An exact host spelling comes first, so a.txt finds 3. A.Txt equals neither spelling, folds to
  // A.TXT and finds 4.
  const std::pair<const char*, int> cases[] = {
      {"TEST.TXT", 0},     {"Test.txt", 0}, {"readme", 1},   {"REPORT-2024.DOC", 2},
      {"report~1.doc", 2}, {"a.txt", 3},    {"A.TXT", 4},    {"A.Txt", 4},
      {"A~1.TXT", 3},      {"CAF\x90", 5},  {"MISSING", -1}, {"", -1},
  };
  for (const auto& [component, index] : cases) {
    const auto found = dos_names::find_entry(host, component);
    EXPECT_EQ(found ? static_cast<int>(*found) : -1, index) << component;
  }
  // The explicit length keeps the NUL in the view; a bare literal would end before it and find
  // README.
  EXPECT_FALSE(dos_names::find_entry(host, std::string_view("README\0", 7)));
}

// What DOS opens for a longer name: the 8.3 cut, blanks at the end of each
// part dropped. A file to create is never reached so.
TEST(DosNames, FindEntryReachesExistingFilesByTheirCut) {
  const Names host = {"TESTFILE.TXT", "yapp.in", "Report 2024.txt"};
  struct Case {
    const char* component;
    int existing;
    int create;
  };
  // REPORT 2024.TXT is found in both modes because it equals the host name apart from case,
  // without any cut.
  const Case cases[] = {
      {"testfile1.txt", 0, -1}, {"TESTFILE.TXTX", 0, -1}, {"yapp.in ", 1, -1},
      {"YAPP .IN", 1, -1},      {"testfile.txt", 0, 0},   {"REPORT 2024.TXT", 2, 2},
      {"report~1.txt", 2, 2},   {"TESTFIL?.TXT", -1, -1}, {"testfil.txt", -1, -1},
  };
  for (const Case& c : cases) {
    const auto existing = dos_names::find_entry(host, c.component, dos_names::Lookup::Existing);
    const auto create = dos_names::find_entry(host, c.component, dos_names::Lookup::Create);
    EXPECT_EQ(existing ? static_cast<int>(*existing) : -1, c.existing) << c.component;
    EXPECT_EQ(create ? static_cast<int>(*create) : -1, c.create) << c.component;
  }
}

TEST(DosNames, MaskAdmits) {
  struct Case {
    uint8_t attributes;
    uint8_t mask;
    bool admitted;
  };
  // An entry is refused when it has hidden (2), system (4) or directory (16) and the mask lacks
  // that bit. Thus 18 with mask 16 fails on the 2, and 32 passes even mask 0.
  const Case cases[] = {
      {32, 32, true},  {33, 32, true}, {34, 32, false}, {36, 32, false}, {16, 32, false},
      {17, 32, false}, {4, 32, false}, {34, 63, true},  {16, 63, true},  {18, 63, true},
      {4, 63, true},   {16, 16, true}, {18, 16, false}, {32, 0, true},
  };
  for (const Case& c : cases) {
    // Without the casts a uint8_t would print as a character.
    EXPECT_EQ(platform::dos_attributes::mask_admits(c.attributes, c.mask), c.admitted)
        << int(c.attributes) << " with mask " << int(c.mask);
  }
}

}  // namespace
