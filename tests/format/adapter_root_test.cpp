// The root adapter over the file model: what the connection parameters make
// it open or create, the root attributes and their header keys, the groups it
// lists and creates, and the file names it reports.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "DataCache/EntryPoints.h"
#include "DataCache/Errors.h"
#include "DataCache/Values.h"
#include "format/CreateRootData.h"
#include "format/IGroupData.h"
#include "format/IRootData.h"
#include "format/ToRootData.h"
#include "host/HostServices.h"
#include "hx/dsc/ThreadPool.h"
#include "plugin/AttributeValue.h"
#include "plugin/HostServices.h"
#include "plugin/TimeStamp128.h"
#include "tests/format/support/AdapterFixture.h"
#include "tests/format/support/PsmFixture.h"
#include "tests/format/support/PsmTexts.h"

namespace rsx_1_0 {
namespace {

namespace fs = std::filesystem;
using DataCache::AttributeValue;
using DataCache::TimeStamp128;
using hx::dsc::WString;
using hx::test::Crlf;
using hx::test::Narrow;
using hx::test::ThrownCode;
using hx::test::W;

// Drives one root adapter at a time through its interface and judges it by error codes, by the
// values it hands back and by the bytes on disk. In most tests a connection string goes in through
// SetParameters or Opened, the file is opened or started, and then attributes, groups or names are
// asked for. Small helpers turn plain text and dates into attribute values on the way in and back
// again on the way out, so that the expectations compare plain values. Roots are not shared
// between tests; those that look at saved data drop the writing root first and read with a new
// one.
const fs::path kExample = fs::path(PSM_SOURCE_DIR) / "examples" / "worked-example.psm";

// A reference host stores the value arrays; every one must be back at the end.
class RootAdapter : public test::AdapterTest {
 protected:
  // Returns a value, so the null check has to be an EXPECT: the ASSERT macros work only in
  // functions returning void. A null is therefore recorded as a failure, but the calling test
  // still goes on to use the pointer.
  static RootDataPtr NewRoot() {
    RootDataPtr root(CreateRootData());
    EXPECT_NE(root, nullptr);
    return root;
  }
};

// Any other type or count gives a marker text instead of a failure here, so the mismatch shows up
// in the caller's comparison. It also keeps a missing value apart from one empty text, which comes
// back as "".
std::string TextOf(const AttributeValue& value) {
  if (value.GetType() != DataCache::DT_STRING || value.GetCount() != 1) return "<not one text>";
  return Narrow(value.Elements<WString>()[0]);
}

AttributeValue Text(const std::string& text) {
  AttributeValue value;
  value.SetString(W(text));
  return value;
}

// Unlike Text, this makes one value with several elements, for checking which of them a write
// picks up.
AttributeValue Texts(const std::vector<std::string>& texts) {
  std::vector<WString> elements;
  for (const std::string& text : texts) elements.push_back(W(text));
  AttributeValue value;
  value.SetArray(DataCache::DT_STRING, elements.data(), static_cast<int32_t>(elements.size()));
  return value;
}

// The fraction is added to the whole second: second 10 with fraction 0.125 is written to a file as
// 10.125. The tests use fractions such as 0.25 and 0.5, which a double holds exactly, so times can
// be compared with plain equality.
TimeStamp128 Date(int year, int month, int day, int hour, int minute, int second, double fraction) {
  TimeStamp128 date;
  date.FromFields(year, month, day, hour, minute, second, fraction);
  return date;
}

AttributeValue DateValue(const TimeStamp128& date) {
  AttributeValue value;
  value.SetDate(date);
  return value;
}

// The value is new for each call, so a result left over from an earlier query can't be taken for
// the answer to this one.
std::string Attribute(IRootData& root, const char* name) {
  AttributeValue value;
  root.GetAttribute(W(name), value);
  return TextOf(value);
}

// The expectations do not end the helper, so the count is tested again before GetDate. With no
// element or several, the caller gets a default time to compare and the test carries on.
TimeStamp128 DateAttribute(IRootData& root, const char* name) {
  AttributeValue value;
  root.GetAttribute(W(name), value);
  EXPECT_EQ(value.GetType(), DataCache::DT_DATE);
  EXPECT_EQ(value.GetCount(), 1);
  return value.GetCount() == 1 ? value.GetDate() : TimeStamp128();
}

// Reads the instance attribute by its index, not its name, and checks that index 0 really is
// wf_create_time. It is the one instance attribute a root has; index 1 already yields false.
TimeStamp128 CreateTime(IRootData& root) {
  WString name;
  AttributeValue value;
  EXPECT_TRUE(root.GetInstanceAttribute(0, name, value));
  EXPECT_EQ(Narrow(name), "wf_create_time");
  EXPECT_EQ(value.GetType(), DataCache::DT_DATE);
  return value.GetCount() == 1 ? value.GetDate() : TimeStamp128();
}

TEST_F(RootAdapter, CreateRootDataGivesAnUnopenedRootThatIsNotReadOnly) {
  RootDataPtr root = NewRoot();
  // Starts out non-empty so that a getter which merely handed its argument back would not pass for
  // one that reports an empty path.
  WString text = W("x");
  EXPECT_EQ(root->GetFilePath(text), WString());
  EXPECT_EQ(root->GetFileName(text), WString());
  EXPECT_EQ(root->GetGroupCount(), 0u);
  EXPECT_FALSE(root->IsReadOnly());
  EXPECT_FALSE(root->CacheBesideFile());
  EXPECT_FALSE(root->SupportsBulkTransfer());
  EXPECT_EQ(root->GetRegisterCommentCount(), 0u);
  // The count is known without a file. Reading the attribute itself needs the header, as the next
  // test shows.
  EXPECT_EQ(root->GetInstanceAttributeCount(), 1u);
}

// What needs the header fails with 65 before Open and after a failed Open.
TEST_F(RootAdapter, WithoutAHeaderTheHeaderOperationsFailWith65) {
  // Both passes run the same checks on a new root, so a failed Open must leave the root as it was
  // before: no header, no path, and the same error codes.
  for (const bool afterFailedOpen : {false, true}) {
    SCOPED_TRACE(afterFailedOpen ? "after a failed open" : "before open");
    RootDataPtr root = NewRoot();
    if (afterFailedOpen) {
      // A path alone opens and does not create: with nothing on disk, Open fails with the file
      // error instead of starting a new file.
      root->SetParameters(WidePath("missing.psm"));
      EXPECT_EQ(ThrownCode([&] { root->Open(); }), DataCache::eErrFile);
    }
    WString text;
    AttributeValue value;
    uint32_t index = 0;
    EXPECT_EQ(ThrownCode([&] { root->GetName(text); }), DataCache::eErrInvalidArgument);
    EXPECT_EQ(ThrownCode([&] { root->GetAttribute(W("description"), value); }),
              DataCache::eErrInvalidArgument);
    EXPECT_EQ(ThrownCode([&] { root->GetInstanceAttribute(0, text, value); }),
              DataCache::eErrInvalidArgument);
    EXPECT_EQ(ThrownCode([&] { root->SetAttribute(W("author"), Text("me")); }),
              DataCache::eErrInvalidArgument);
    EXPECT_EQ(ThrownCode([&] { root->Save(); }), DataCache::eErrInvalidArgument);
    EXPECT_EQ(ThrownCode([&] { root->CreateGroup(W("g"), index); }),
              DataCache::eErrInvalidArgument);
    // These two do not throw without a header. After the failed Open they are still empty although
    // the parameters named a file, so a path is reported only once it has been opened.
    EXPECT_EQ(root->GetFilePath(text), WString());
    EXPECT_EQ(root->GetFileName(text), WString());
    // Names it does not know need nothing.
    EXPECT_EQ(ThrownCode([&] { root->SetAttribute(W("other"), Text("x")); }), 0u);
  }
}

TEST_F(RootAdapter, OpensTheBundledFileReadOnly) {
  const WString path = W(kExample.string());
  // It is the readonly attribute in the parameters that makes this root read-only; a path given
  // without it is opened for writing, as the next test shows.
  RootDataPtr root = Opened(W("<filename readonly=\"yes\">") + path + W("</filename>"));
  EXPECT_TRUE(root->IsReadOnly());
  WString text;
  EXPECT_EQ(root->GetFilePath(text), path);
  EXPECT_EQ(Narrow(root->GetFileName(text)), "worked-example.psm");
  EXPECT_EQ(Narrow(root->GetName(text)), "worked-example.psm");
  EXPECT_EQ(Attribute(*root, "name"), "worked-example.psm");
  EXPECT_EQ(root->GetGroupCount(), 1u);
  uint32_t index = 0;
  // The group count is read again afterwards because a refused creation must not leave a group
  // behind.
  EXPECT_EQ(ThrownCode([&] { root->CreateGroup(W("more"), index); }), DataCache::eErrReadOnly);
  EXPECT_EQ(root->GetGroupCount(), 1u);
}

TEST_F(RootAdapter, APlainPathOpensForWriting) {
  const WString path = Put("plain.psm", hx::test::StandardFile());
  RootDataPtr root = Opened(path);
  EXPECT_FALSE(root->IsReadOnly());
  WString text;
  EXPECT_EQ(root->GetFilePath(text), path);
  EXPECT_EQ(root->GetGroupCount(), 1u);
}

TEST_F(RootAdapter, AFileThatIsNotAMeasurementFileIsRefusedWith62) {
  // The file exists and can be read, so it is the content that is refused. The code is the same
  // one a missing file gives, and no partly read group may remain.
  const WString path = Put("other.psm", "waveform\t\r\nsomething\r\n");
  RootDataPtr root = NewRoot();
  root->SetParameters(path);
  EXPECT_EQ(ThrownCode([&] { root->Open(); }), DataCache::eErrFile);
  EXPECT_EQ(root->GetGroupCount(), 0u);
}

// The path is used as given; the markup entities are its only translation.
TEST_F(RootAdapter, TheParameterPathIsOpenedAsGiven) {
  // Needed before the first case as well: its path goes through "sub dir/..", which a POSIX system
  // resolves only if that folder exists.
  fs::create_directories(Path("sub dir"));
  struct Case {
    const char* parameters;  // "@" stands for the data folder
    const char* fileOnDisk;  // relative to the data folder
  };
  // A plain path is taken literally, so its ampersand stays an ampersand. Inside the filename
  // element, entities are decoded and the blanks and tabs around the path are dropped, while the
  // blank within the name stays. The names with angle brackets, a backslash or a colon need a file
  // system that allows those characters.
  const Case cases[] = {
      {"@/sub dir/../a&b.psm", "a&b.psm"},
      {"<filename>@/x&amp;y.psm</filename>", "x&y.psm"},
      {"<filename>@/l&lt;t&gt;.psm</filename>", "l<t>.psm"},
      {"<filename>  @/sub dir/spaced name.psm \t</filename>", "sub dir/spaced name.psm"},
      {"@/back\\slash:colon.psm", "back\\slash:colon.psm"},
  };
  // Appending an empty name makes the path end in a separator. The replacement below cuts that
  // last character off, because the cases bring their own slash: "@/a" with the folder "/tmp/t/"
  // becomes "/tmp/t/a".
  const std::string folder = Path("").string();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.parameters);
    WriteBytes(Path(c.fileOnDisk), hx::test::StandardFile());
    std::string parameters = c.parameters;
    parameters.replace(parameters.find('@'), 1, folder.substr(0, folder.size() - 1));
    RootDataPtr root = Opened(W(parameters));
    EXPECT_EQ(root->GetGroupCount(), 1u);
    WString text;
    EXPECT_EQ(Narrow(root->GetFileName(text)), Path(c.fileOnDisk).filename().string());
  }
}

// SetParameters refuses at once and the root remembers it, so calling Open regardless fails with
// the same code. One path has a file and the other has none, which shows both that an existing
// file keeps its bytes and that no new one appears.
TEST_F(RootAdapter, AModelOtherThanTheModelAddressGives42AndOpensNothing) {
  const WString existing = Put("existing.psm", hx::test::StandardFile());
  const std::string original = ReadBytes(Path("existing.psm"));
  const WString fresh = WidePath("fresh.psm");
  for (const WString& path : {existing, fresh}) {
    SCOPED_TRACE(Narrow(path));
    RootDataPtr root = NewRoot();
    const WString parameters =
        W("<filename>") + path + W("</filename><model>http://localhost/Other/1_0</model>");
    EXPECT_EQ(ThrownCode([&] { root->SetParameters(parameters); }), DataCache::eErrRefused);
    EXPECT_EQ(ThrownCode([&] { root->Open(); }), DataCache::eErrRefused);
    WString text;
    EXPECT_EQ(root->GetFilePath(text), WString());
    EXPECT_EQ(root->GetGroupCount(), 0u);
    // An empty string changes nothing, not even the refusal.
    root->SetParameters(WString());
    EXPECT_EQ(ThrownCode([&] { root->Open(); }), DataCache::eErrRefused);
  }
  EXPECT_FALSE(fs::exists(Path("fresh.psm")));
  EXPECT_EQ(ReadBytes(Path("existing.psm")), original);

  // Parameters accepted afterwards open again.
  RootDataPtr root = NewRoot();
  // This refusal comes without any file name. The plain path that follows replaces it, which the
  // empty string above did not do.
  EXPECT_EQ(ThrownCode([&] { root->SetParameters(W("<model>nonsense</model>")); }),
            DataCache::eErrRefused);
  root->SetParameters(existing);
  root->Open();
  EXPECT_EQ(root->GetGroupCount(), 1u);
}

// File names reported for paths; only '/' separates folders.
TEST_F(RootAdapter, TheNameIsThePathWithoutItsFolder) {
  struct Case {
    const char* relative;
    const char* name;
  };
  // A dot in a folder name has no effect on the result, an extension is neither added nor removed,
  // and a leading dot is part of the name. The entry with a drive letter and a backslash is one
  // whole file name.
  const Case cases[] = {
      {"two.dots.psm", "two.dots.psm"}, {"dotted.dir/noext", "noext"}, {"dotted.dir/x.y", "x.y"},
      {"c:\\d.psm", "c:\\d.psm"},       {".hidden", ".hidden"},
  };
  fs::create_directories(Path("dotted.dir"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.relative);
    const WString path = WidePath(c.relative);
    // Nothing is put on disk or saved here, so the names come from the path alone. The three ways
    // to ask for the name must agree.
    RootDataPtr root = Opened(CreateParameters(path));
    WString text;
    EXPECT_EQ(Narrow(root->GetName(text)), c.name);
    EXPECT_EQ(Narrow(root->GetFileName(text)), c.name);
    EXPECT_EQ(root->GetFilePath(text), path);
    EXPECT_EQ(Attribute(*root, "name"), c.name);
  }
}

TEST_F(RootAdapter, TheRootAttributesOfAFileReadFromDisk) {
  // The pieces are joined with bare newlines and converted to CRLF together. The header key
  // Operator is read back as author, and Description as description.
  const WString path =
      Put("keys.psm", Crlf(hx::test::HeaderWith("Operator\tAnn\nDescription\tA run\n" +
                                                hx::test::StandardSettings()) +
                           hx::test::TwoChannelSegment()));
  RootDataPtr root = Opened(path);
  EXPECT_EQ(Attribute(*root, "author"), "Ann");
  EXPECT_EQ(Attribute(*root, "description"), "A run");
  const TimeStamp128 when = Date(2024, 3, 5, 14, 7, 9, 0.25);
  EXPECT_EQ(DateAttribute(*root, "datetime"), when);
  EXPECT_EQ(CreateTime(*root), when);
  WString name;
  AttributeValue value;
  // An index past the end gives false and an empty value, whereas a group index out of range
  // throws.
  EXPECT_FALSE(root->GetInstanceAttribute(1, name, value));
  EXPECT_EQ(value.GetCount(), 0);
  root->GetAttribute(W("Description"), value);  // names keep their case
  EXPECT_EQ(value.GetCount(), 0);
  root->GetAttribute(W("project"), value);
  EXPECT_EQ(value.GetCount(), 0);

  // The header of a file read from disk keeps its values.
  root->SetAttribute(W("description"), Text("changed"));
  root->SetAttribute(W("author"), Text("Bob"));
  root->SetInstanceAttribute(W("wf_create_time"), DateValue(Date(2001, 1, 1, 0, 0, 0, 0)));
  EXPECT_EQ(Attribute(*root, "description"), "A run");
  EXPECT_EQ(Attribute(*root, "author"), "Ann");
  EXPECT_EQ(CreateTime(*root), when);
}

// Writes of the root attributes on a new file whose description and author
// were "before"; value kinds in a table.
TEST_F(RootAdapter, AttributeWritesOnANewFile) {
  struct Case {
    const char* what;
    const char* attribute;
    AttributeValue value;
    const char* description;  // afterwards
    const char* author;
  };
  // These two are named because they need a setter call before they can go into the table. The
  // empty text has the string type but no element, whereas the table's last kind of empty value
  // was never given a type; both clear the attribute.
  AttributeValue number;
  number.SetDouble(3.5);
  AttributeValue emptyText;
  emptyText.SetArray(DataCache::DT_STRING, nullptr, 0);
  const Case cases[] = {
      {"a text", "description", Text("Run 7"), "Run 7", "before"},
      {"a text", "author", Text("Ann"), "before", "Ann"},
      {"element 0 of several", "author", Texts({"first", "second"}), "before", "first"},
      {"an empty text", "author", Text(""), "before", ""},
      {"a number is ignored", "description", number, "before", "before"},
      {"a date is ignored", "author", DateValue(Date(2020, 1, 1, 0, 0, 0, 0)), "before", "before"},
      {"an empty string array clears", "description", emptyText, "", "before"},
      {"an empty value clears", "author", AttributeValue(), "before", ""},
      {"name is not writable", "name", Text("other.psm"), "before", "before"},
      {"names keep their case", "Author", Text("Ann"), "before", "before"},
  };
  // Each case gets a new root, so no write carries over to the next. Both attributes are set to
  // "before" first because this tells an ignored write from a clearing one: the number leaves
  // "before" in the description, the empty string array leaves "". Reading both also shows that a
  // write does not spill into the other attribute.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.attribute) + ": " + c.what);
    RootDataPtr root = Opened(CreateParameters(WidePath("attributes.psm")));
    root->SetAttribute(W("description"), Text("before"));
    root->SetAttribute(W("author"), Text("before"));
    // An ignored write is silent: 0 means that nothing was thrown.
    EXPECT_EQ(ThrownCode([&] { root->SetAttribute(W(c.attribute), c.value); }), 0u);
    EXPECT_EQ(Attribute(*root, "description"), c.description);
    EXPECT_EQ(Attribute(*root, "author"), c.author);
    EXPECT_EQ(Attribute(*root, "name"), "attributes.psm");
  }
}

TEST_F(RootAdapter, CreateTimeIsWrittenOnlyAsADate) {
  RootDataPtr root = Opened(CreateParameters(WidePath("time.psm")));
  // A new file has a start time before anyone writes one, and both names report it.
  const TimeStamp128 start = CreateTime(*root);
  EXPECT_FALSE(start.IsNoTime());
  EXPECT_EQ(DateAttribute(*root, "datetime"), start);

  // Four writes that must change nothing, checked together below: the right name with a number,
  // the right name with an empty date array, and datetime through either setter. An empty array
  // clears a text attribute but leaves the time alone.
  AttributeValue seconds;
  seconds.SetDouble(1e9);
  root->SetInstanceAttribute(W("wf_create_time"), seconds);
  AttributeValue noDates;
  noDates.SetArray(DataCache::DT_DATE, nullptr, 0);
  root->SetInstanceAttribute(W("wf_create_time"), noDates);
  root->SetInstanceAttribute(W("datetime"), DateValue(Date(1999, 1, 1, 0, 0, 0, 0)));
  root->SetAttribute(W("datetime"), DateValue(Date(1999, 1, 1, 0, 0, 0, 0)));
  EXPECT_EQ(CreateTime(*root), start);

  // One date under the right name is accepted. The root attribute datetime follows it, although it
  // can't be written itself.
  const TimeStamp128 when = Date(2021, 12, 31, 23, 59, 58, 0.5);
  root->SetInstanceAttribute(W("wf_create_time"), DateValue(when));
  EXPECT_EQ(CreateTime(*root), when);
  EXPECT_EQ(DateAttribute(*root, "datetime"), when);
}

TEST_F(RootAdapter, RootAttributesReachTheFile) {
  const WString path = WidePath("saved.psm");
  const TimeStamp128 when = Date(2022, 6, 7, 8, 9, 10, 0.125);
  {
    RootDataPtr root = Opened(CreateParameters(path));
    root->SetAttribute(W("description"), Text("Bench test"));
    root->SetAttribute(W("author"), Text("Ann"));
    root->SetInstanceAttribute(W("wf_create_time"), DateValue(when));
    uint32_t index = 9;
    // Gives the file one group with a single sample before Save, so the root attributes are
    // checked in a file that also carries data.
    IGroupData* group = root->CreateGroup(W("G"), index);
    IChannelData* channel = group->CreateChannel(W("A"), DataCache::DT_DOUBLE, index);
    AttributeValue values;
    values.SetDouble(1.0);
    channel->SetValues(0, 1, values);
    root->Save();
  }
  // Looks at the raw bytes so that a key misspelled the same way in writing and reading would be
  // noticed. The leading CRLF ties each key to the start of a line. The time set above, 8:09:10
  // plus 0.125, has to appear with padded fields as 08:09:10.125.
  const std::string bytes = ReadBytes(Path("saved.psm"));
  EXPECT_NE(bytes.find("\r\nOperator\tAnn\r\n"), std::string::npos);
  EXPECT_NE(bytes.find("\r\nDescription\tBench test\r\n"), std::string::npos);
  EXPECT_NE(bytes.find("\r\nDate\t2022/06/07\r\nTime\t08:09:10.125\r\n"), std::string::npos);

  RootDataPtr root = Opened(path);
  EXPECT_EQ(Attribute(*root, "description"), "Bench test");
  EXPECT_EQ(Attribute(*root, "author"), "Ann");
  EXPECT_EQ(CreateTime(*root), when);
}

TEST_F(RootAdapter, GroupsAreCreatedWhileTheFileTakesThem) {
  struct Case {
    const char* extra;
    uint32_t groupsTaken;
  };
  // Leaving the option out means the same as yes. With no, group 0 is taken with index 0, then the
  // attempts for 1 and 2 both throw, the count stays 1, and asking for group 1 is an index error.
  const Case cases[] = {
      {"", 3},
      {"<multiheader>yes</multiheader>", 3},
      {"<multiheader>no</multiheader>", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extra);
    RootDataPtr root = Opened(CreateParameters(WidePath("groups.psm"), c.extra));
    EXPECT_EQ(root->GetGroupCount(), 0u);
    for (uint32_t g = 0; g < 3; ++g) {
      // A value no group here can have: it must be replaced on success and left untouched when the
      // creation throws.
      uint32_t index = 99;
      if (g < c.groupsTaken) {
        IGroupData* group = root->CreateGroup(W("G" + std::to_string(g)), index);
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(index, g);
        // Both getters must return the very object that CreateGroup returned, not another adapter
        // for the same segment.
        EXPECT_EQ(root->GetGroup(g), group);
        EXPECT_EQ(root->GetGroupForWrite(g), group);
        WString name;
        EXPECT_EQ(Narrow(group->GetName(name)), "G" + std::to_string(g));
      } else {
        EXPECT_EQ(ThrownCode([&] { root->CreateGroup(W("extra"), index); }),
                  DataCache::eErrInvalidArgument);
        EXPECT_EQ(index, 99u);
      }
    }
    EXPECT_EQ(root->GetGroupCount(), c.groupsTaken);
    EXPECT_EQ(ThrownCode([&] { root->GetGroup(root->GetGroupCount()); }), DataCache::eErrIndex);
    EXPECT_EQ(ThrownCode([&] { root->GetGroupForWrite(root->GetGroupCount()); }),
              DataCache::eErrIndex);
  }
}

TEST_F(RootAdapter, OneGroupAdapterPerSegmentInFileOrder) {
  const std::string file =
      hx::test::HeaderWith(hx::test::StandardSettings()) + hx::test::TwoChannelSegment("First") +
      hx::test::TwoChannelSegment("Second") + hx::test::TwoChannelSegment("Third");
  RootDataPtr root = Opened(Put("three.psm", Crlf(file)));
  // Ends the test if the count is wrong, since the loop below uses the result of GetGroup for
  // three indices without checking it.
  ASSERT_EQ(root->GetGroupCount(), 3u);
  const char* names[] = {"First", "Second", "Third"};
  for (uint32_t g = 0; g < 3; ++g) {
    WString name;
    EXPECT_EQ(Narrow(root->GetGroup(g)->GetName(name)), names[g]);
  }
  EXPECT_EQ(ThrownCode([&] { root->GetGroup(3); }), DataCache::eErrIndex);
}

// The framework copies on the threads the connection allows, else on as many
// as the file's decoding would use.
TEST_F(RootAdapter, TheThreadCountFollowsTheConnection) {
  const WString path = Put("plain.psm", hx::test::StandardFile());
  // The last row asks DefaultThreadCount at run time, so the expectation does not depend on the
  // number of threads it settles on.
  const struct {
    const char* setting;
    unsigned threads;
  } cases[] = {
      {"<threads>3</threads>", 3},
      {"<threads>1</threads>", 1},
      {"", hx::dsc::DefaultThreadCount()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    RootDataPtr root = NewRoot();
    root->SetParameters(W(std::string("<filename>") + Narrow(path) + "</filename>" + c.setting));
    root->Open();
    EXPECT_EQ(root->GetThreadCount(), c.threads);
  }
}

TEST_F(RootAdapter, TheNumericOptionIsIgnored) {
  RootDataPtr root = Opened(Put("n.psm", hx::test::StandardFile()));
  // Neither NaN nor an ordinary number may throw or disturb the open file.
  root->SetNumericOption(std::nan(""));
  root->SetNumericOption(2.0);
  EXPECT_EQ(root->GetGroupCount(), 1u);
  // There are no register comments to return, so index 0 gives null and not an index error.
  EXPECT_EQ(root->GetRegisterComment(0), nullptr);
}

}  // namespace
}  // namespace rsx_1_0
