#include "net/AnswerReaders.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

#include "net/TextHelpers.h"

namespace korvana {
namespace {

const std::string kTask =
    "<Task><Id>17</Id><View_CreateTime>2014-03-02 09:05:07</View_CreateTime>"
    "<Note>要求：白底&amp;细节图</Note><Price>99,188,208</Price>"
    "<View_OwnerUsername>13800000000</View_OwnerUsername><View_UserId>5</View_UserId>"
    "<OwnerQQ>12345</OwnerQQ></Task>";

TEST(AnswerReadersTest, TaskListReadsEveryField) {
  const auto tasks = ReadTaskList("<?xml version=\"1.0\"?><ArrayOfTask>" + kTask +
                                  "<Task><Id>18</Id></Task></ArrayOfTask>");
  ASSERT_TRUE(tasks.has_value());
  ASSERT_EQ(tasks->size(), 2u);
  const TaskRecord& first = (*tasks)[0];
  EXPECT_EQ(first.id, u"17");
  EXPECT_EQ(first.createTime, u"2014-03-02 09:05:07");
  EXPECT_EQ(first.note, u"要求：白底&细节图");
  EXPECT_EQ(first.price, u"99,188,208");
  EXPECT_EQ(first.ownerUsername, u"13800000000");
  EXPECT_EQ(first.userId, u"5");
  EXPECT_EQ(first.ownerQq, u"12345");
  EXPECT_EQ((*tasks)[1].id, u"18");
  EXPECT_EQ((*tasks)[1].note, u"");  // missing field
}

TEST(AnswerReadersTest, TaskItemListReadsEveryField) {
  const auto items = ReadTaskItemList(
      "<L><I><Id>3</Id><Note>n</Note><Status>2</Status><Price>9</Price>"
      "<View_CreateTime>t</View_CreateTime><View_TaskOwnerUsername>u</View_TaskOwnerUsername>"
      "<View_TaskId>17</View_TaskId><View_TaskOwnerId>5</View_TaskOwnerId></I></L>");
  ASSERT_TRUE(items.has_value());
  ASSERT_EQ(items->size(), 1u);
  const TaskItemRecord& item = (*items)[0];
  EXPECT_EQ(item.id, u"3");
  EXPECT_EQ(item.note, u"n");
  EXPECT_EQ(item.status, u"2");
  EXPECT_EQ(item.price, u"9");
  EXPECT_EQ(item.createTime, u"t");
  EXPECT_EQ(item.taskOwnerUsername, u"u");
  EXPECT_EQ(item.taskId, u"17");
  EXPECT_EQ(item.taskOwnerId, u"5");
}

TEST(AnswerReadersTest, ChatMessageListReadsEveryField) {
  const auto messages = ReadChatMessageList(
      "<L><M><Content>你好\n再见</Content><View_SenderId>5</View_SenderId>"
      "<View_SenderUsername>s</View_SenderUsername><View_TaskId>17</View_TaskId>"
      "<View_CreateTime>t</View_CreateTime></M></L>");
  ASSERT_TRUE(messages.has_value());
  ASSERT_EQ(messages->size(), 1u);
  const ChatMessageRecord& message = (*messages)[0];
  EXPECT_EQ(message.content, u"你好\n再见");
  EXPECT_EQ(message.senderId, u"5");
  EXPECT_EQ(message.senderUsername, u"s");
  EXPECT_EQ(message.taskId, u"17");
  EXPECT_EQ(message.createTime, u"t");
}

TEST(AnswerReadersTest, SingleAnswersReadTheRootsChildren) {
  const auto login =
      ReadLoginAnswer("<User><View_Token>ab+/=%\xE4\xB8\xAD</View_Token><Id>5</Id></User>");
  ASSERT_TRUE(login.has_value());
  EXPECT_EQ(login->token, "ab+/=%\xE4\xB8\xAD");  // kept as bytes
  EXPECT_EQ(login->id, u"5");

  const auto member = ReadMember(
      "<User><Username>138</Username><QQAccount>123</QQAccount>"
      "<ShopUrl>http://s.example/?a=1&amp;b=2</ShopUrl></User>");
  ASSERT_TRUE(member.has_value());
  EXPECT_EQ(member->username, u"138");
  EXPECT_EQ(member->qqAccount, u"123");
  EXPECT_EQ(member->shopUrl, u"http://s.example/?a=1&b=2");

  const auto task = ReadTask(kTask);
  ASSERT_TRUE(task.has_value());
  EXPECT_EQ(task->note, u"要求：白底&细节图");
}

// The personal centre keeps what it showed for a field the answer lacks, so the profile tells a
// missing field from an empty one, and a root with any child node at all from an empty root.
TEST(AnswerReadersTest, ProfileAnswerTellsMissingFieldsFromEmptyOnes) {
  const auto full = ReadProfileAnswer(
      "<User><Username>138</Username><ShopUrl>shop.example</ShopUrl><QQAccount></QQAccount>"
      "<Username>139</Username></User>");
  ASSERT_TRUE(full.has_value());
  EXPECT_EQ(full->username, std::optional<std::u16string>(u"139"));  // a later one wins
  EXPECT_EQ(full->shopUrl, std::optional<std::u16string>(u"shop.example"));
  EXPECT_EQ(full->qqAccount, std::optional<std::u16string>(u""));
  EXPECT_TRUE(full->anyChild);

  const auto partial = ReadProfileAnswer("<User>text<username>lower case</username></User>");
  ASSERT_TRUE(partial.has_value());
  EXPECT_FALSE(partial->username || partial->qqAccount || partial->shopUrl);
  EXPECT_TRUE(partial->anyChild);

  const auto empty = ReadProfileAnswer("<User/>");
  ASSERT_TRUE(empty.has_value());
  EXPECT_FALSE(empty->anyChild);
}

TEST(AnswerReadersTest, RootTextIsTheWholeTextOfTheRoot) {
  EXPECT_EQ(ReadRootText("<int>42</int>"), u"42");
  EXPECT_EQ(ReadRootText("<?xml version=\"1.0\"?>\n<string>1.0.0.5</string>\n"), u"1.0.0.5");
  EXPECT_EQ(ReadRootText("<v/>"), u"");
  EXPECT_EQ(ReadRootText("<v>1.<b>0</b></v>"), u"1.0");
}

struct FieldCase {
  const char* name;
  std::string xml;
  std::u16string note;
};

TEST(AnswerReadersTest, FieldRules) {
  const FieldCase cases[] = {
      {"later duplicate wins", "<T><Note>first</Note><Note>second</Note></T>", u"second"},
      {"names are case-sensitive", "<T><note>x</note><NOTE>y</NOTE></T>", u""},
      {"other elements are ignored", "<T><Other><Note>inner</Note></Other></T>", u""},
      {"all text inside the element", "<T><Note>a<b>b</b>c<!--x-->d</Note></T>", u"abcd"},
      {"CDATA", "<T><Note><![CDATA[<x>&]]></Note></T>", u"<x>&"},
      {"character references", "<T><Note>&#x4E2D;&#20013;&lt;</Note></T>", u"中中<"},
      {"empty element", "<T><Note/></T>", u""},
      {"whitespace kept", "<T><Note> a \n</Note></T>", u" a \n"},
      {"bound prefix", "<T xmlns:p=\"urn:x\"><p:Note>x</p:Note></T>", u"x"},
      {"unbound prefix", "<T><p:Note>x</p:Note></T>", u""},
      {"later empty one wins", "<T><Note>x</Note><Note/></T>", u""},
      {"start tag left open", "<T><Note>x</Note><Note a=\"1\"</T>", u""},
      {"cut inside the field", "<T><Note>x</Note><Note>y<b>z", u"yz"},
      {"bad bytes",
       "<T><Note>a\xFF\xE4\xB8"
       "b</Note></T>",
       u"a\uFFFD\uFFFDb"},
  };
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto task = ReadTask(c.xml);
    ASSERT_TRUE(task.has_value());
    EXPECT_EQ(task->note, c.note);
  }
}

TEST(AnswerReadersTest, EveryChildNodeOfAListRootIsARecord) {
  const auto tasks = ReadTaskList("<L><T><Id>1</Id></T>\n<T><Id>2</Id></T></L>");
  ASSERT_TRUE(tasks.has_value());
  ASSERT_EQ(tasks->size(), 3u);
  EXPECT_EQ((*tasks)[0].id, u"1");
  EXPECT_EQ((*tasks)[1].id, u"");  // the line break: a record without fields
  EXPECT_EQ((*tasks)[2].id, u"2");
}

// Text next to text is one node, as CDATA next to CDATA is; anything else between them makes
// two.
TEST(AnswerReadersTest, ListRecordsAreTheNodesATreeWouldHold) {
  const struct {
    const char* xml;
    std::size_t records;
  } cases[] = {
      {"<L>a&amp;b&#20013;c</L>", 1},
      {"<L><![CDATA[a]]><![CDATA[b]]></L>", 1},
      {"<L>a<![CDATA[b]]>c</L>", 3},
      {"<L>a<!--c-->b<?p x?>c</L>", 5},
      {"<L><T/>a<T/></L>", 3},
      {"<L><T a=\"1\"<T/></L>", 2},  // a start tag the parser gave up on still makes an element
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.xml);
    const auto tasks = ReadTaskList(c.xml);
    ASSERT_TRUE(tasks.has_value());
    EXPECT_EQ(tasks->size(), c.records);
  }
}

TEST(AnswerReadersTest, EmptyRootGivesAnEmptyList) {
  for (const char* xml : {"<L/>", "<L></L>", "<?xml version=\"1.0\"?><L/>"}) {
    const auto tasks = ReadTaskList(xml);
    ASSERT_TRUE(tasks.has_value()) << xml;
    EXPECT_TRUE(tasks->empty()) << xml;
  }
}

TEST(AnswerReadersTest, NoRootElementReadsNothing) {
  const std::string cases[] = {
      "",
      "   \n",
      "<?xml version=\"1.0\"?>",
      "<!-- only a comment -->",
      "not xml at all",
      std::string("\0\0\0", 3),
      std::string("\xFF\xFE<\0L\0/\0>\0", 10),  // UTF-16: not what the service sends
      "Internal Server Error",
  };
  for (const std::string& xml : cases) {
    EXPECT_FALSE(ReadTaskList(xml).has_value()) << xml;
    EXPECT_FALSE(ReadTask(xml).has_value()) << xml;
    EXPECT_FALSE(ReadLoginAnswer(xml).has_value()) << xml;
    EXPECT_FALSE(ReadProfileAnswer(xml).has_value()) << xml;
    EXPECT_FALSE(ReadRootText(xml).has_value()) << xml;
  }
}

TEST(AnswerReadersTest, DamagedAnswersAreReadAsFarAsTheyGo) {
  // Recovery keeps what came before the damage, as a cut-off list does.
  const auto tasks = ReadTaskList("<L><T><Id>1</Id></T><T><Id>2</I");
  ASSERT_TRUE(tasks.has_value());
  ASSERT_FALSE(tasks->empty());
  EXPECT_EQ((*tasks)[0].id, u"1");
}

TEST(AnswerReadersTest, ReadsAOneMebibyteNote) {
  std::string note;
  for (int i = 0; note.size() < (1u << 20); ++i) note += "中文要求" + std::to_string(i % 10);
  const auto tasks = ReadTaskList("<L><T><Note>" + note + "</Note></T></L>");
  ASSERT_TRUE(tasks.has_value());
  ASSERT_EQ(tasks->size(), 1u);
  EXPECT_EQ((*tasks)[0].note, Utf8ToWide(note));
}

// Whether every reader finds a root in the bytes: they must all agree.
void ExpectEveryReaderSees(const std::string& xml, bool root) {
  EXPECT_EQ(ReadTaskList(xml).has_value(), root);
  EXPECT_EQ(ReadTaskItemList(xml).has_value(), root);
  EXPECT_EQ(ReadChatMessageList(xml).has_value(), root);
  EXPECT_EQ(ReadLoginAnswer(xml).has_value(), root);
  EXPECT_EQ(ReadMember(xml).has_value(), root);
  EXPECT_EQ(ReadProfileAnswer(xml).has_value(), root);
  EXPECT_EQ(ReadTask(xml).has_value(), root);
  EXPECT_EQ(ReadRootText(xml).has_value(), root);
}

// Each entity a<i> is ten of a<i-1>: the last one stands for 32 * 10^12 characters.
std::string EntityBomb() {
  std::string dtd = "<!DOCTYPE T [<!ENTITY a0 \"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\">";
  for (int i = 1; i <= 12; ++i) {
    dtd += "<!ENTITY a" + std::to_string(i) + " \"";
    for (int j = 0; j < 10; ++j) dtd += "&a" + std::to_string(i - 1) + ";";
    dtd += "\">";
  }
  return dtd + "]><T><Note>&a12;</Note><Username>&a12;</Username></T>";
}

// The service never declares an entity, and one declared is all an expansion attack needs: such
// an answer reads as no XML, whatever else it holds and whether or not it uses the entity.
TEST(AnswerReadersTest, AnswersThatDeclareEntitiesReadAsNoXml) {
  char path[] = "/tmp/korvana-xxe-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "SECRET", 6), 6);
  close(fd);
  const std::string cases[] = {
      EntityBomb(),
      "<!DOCTYPE T [<!ENTITY e \"x\">]><T><Note>&e;</Note></T>",
      "<!DOCTYPE T [<!ENTITY e \"x\">]><T><Note>unused</Note></T>",
      std::string("<!DOCTYPE T [<!ENTITY x SYSTEM \"file://") + path +
          "\">]><T><Note>[&x;]</Note></T>",
      "<!DOCTYPE T [<!ENTITY % p \"<!ENTITY e 'x'>\"> %p;]><T><Note>&e;</Note></T>",
      "<!DOCTYPE T [<!NOTATION n SYSTEM \"n\"><!ENTITY u SYSTEM \"u\" NDATA n>]><T/>",
      "<?xml version=\"1.0\"?>\n<!DOCTYPE L [\n<!ENTITY e \"x\">\n]>\n<L><T><Id>1</Id></T></L>",
  };
  for (const std::string& xml : cases) {
    SCOPED_TRACE(xml);
    ExpectEveryReaderSees(xml, false);
  }
  unlink(path);
}

// A document type alone declares nothing: an HTML error page keeps its root, as do answers that
// name an outside DTD, which is never loaded.
TEST(AnswerReadersTest, ADocumentTypeWithoutEntitiesIsRead) {
  EXPECT_EQ(ReadRootText("<!DOCTYPE html><html><body><p>Bad gateway</p></body></html>"),
            u"Bad gateway");
  const std::string cases[] = {
      "<!DOCTYPE T SYSTEM \"http://127.0.0.1:1/x.dtd\"><T><Note>a</Note></T>",
      "<!DOCTYPE T [<!ELEMENT T ANY><!ATTLIST T a CDATA \"d\">]><T><Note>a</Note></T>",
      "<!DOCTYPE T SYSTEM \"x.dtd\"><T><Note>a&undefined;</Note></T>",
  };
  for (const std::string& xml : cases) {
    SCOPED_TRACE(xml);
    const auto task = ReadTask(xml);
    ASSERT_TRUE(task.has_value());
    EXPECT_EQ(task->note, u"a");
  }
}

// Every child node of the root counts against the bound, text and comments as much as elements,
// and every reader keeps it: past it the answer reads as no XML, before the parse has gone on.
TEST(AnswerReadersTest, MoreRootChildrenThanTheBoundReadAsNoXml) {
  const std::size_t pairs = kMaxAnswerRecords / 2;
  std::string atBound = "<L>";
  for (std::size_t i = 0; i < pairs; ++i) atBound += "<T/>\n";
  atBound += "</L>";
  const auto tasks = ReadTaskList(atBound);
  ASSERT_TRUE(tasks.has_value());
  EXPECT_EQ(tasks->size(), kMaxAnswerRecords);

  const std::string pastBound[] = {
      std::string(atBound).insert(3, "<T/>"),
      std::string(atBound).insert(3, "<!---->"),
      std::string(atBound).insert(3, "x<?p?>"),
      std::string(atBound).insert(atBound.size() - 4, "<T/><T/><T/>trailing"),
  };
  ExpectEveryReaderSees(pastBound[0], false);
  for (const std::string& xml : pastBound) {
    SCOPED_TRACE(xml.substr(0, 20));
    EXPECT_FALSE(ReadTaskList(xml).has_value());
    EXPECT_FALSE(ReadRootText(xml).has_value());
  }
  // Text joined to the text before it is no new child.
  const auto joined =
      ReadChatMessageList(std::string(atBound).insert(atBound.size() - 4, "&amp;&#20013;"));
  ASSERT_TRUE(joined.has_value());
  EXPECT_EQ(joined->size(), kMaxAnswerRecords);
}

TEST(AnswerReadersTest, ParserErrorsStayOffStderr) {
  testing::internal::CaptureStderr();
  ReadTaskList("<L><T><Id>1</Id></T><T><Id>2</I");
  ReadTask("<T><Note>\xFF\xFE</Note></T>");
  ReadRootText("not xml");
  ReadMember("<!DOCTYPE x SYSTEM \"http://127.0.0.1:1/x.dtd\"><x>&undefined;</x>");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// Damaged bytes of every kind: none of them may crash a reader or leak (under the sanitizers).
TEST(AnswerReadersTest, SurvivesMutatedAnswers) {
  const std::string seed = "<?xml version=\"1.0\" encoding=\"utf-8\"?><L>" + kTask +
                           "<T><Id>2</Id><Note><![CDATA[x]]>&amp;&#20013;</Note></T></L>";
  std::mt19937 random(20140302);
  for (int round = 0; round < 3000; ++round) {
    std::string xml = seed;
    const int edits = 1 + static_cast<int>(random() % 8);
    for (int e = 0; e < edits && !xml.empty(); ++e) {
      const std::size_t at = random() % xml.size();
      switch (random() % 4) {
        case 0:
          xml[at] = static_cast<char>(random());
          break;
        case 1:
          xml.erase(at, 1 + random() % 16);
          break;
        case 2:
          xml.insert(at, 1, "<>&;/\"\0\xE4]"[random() % 10]);
          break;
        case 3:
          xml.resize(at);
          break;
      }
    }
    // Whether a root was found is a property of the bytes, so every reader must agree on it.
    const bool hasRoot = ReadRootText(xml).has_value();
    EXPECT_EQ(ReadTaskList(xml).has_value(), hasRoot) << xml;
    EXPECT_EQ(ReadTaskItemList(xml).has_value(), hasRoot) << xml;
    EXPECT_EQ(ReadChatMessageList(xml).has_value(), hasRoot) << xml;
    EXPECT_EQ(ReadLoginAnswer(xml).has_value(), hasRoot) << xml;
    EXPECT_EQ(ReadMember(xml).has_value(), hasRoot) << xml;
    EXPECT_EQ(ReadTask(xml).has_value(), hasRoot) << xml;
  }
}

TEST(AnswerReadersTest, DeepNestingDoesNotCrash) {
  std::string xml;
  for (int i = 0; i < 100000; ++i) xml += "<a>";
  // The parser's depth limit stops it; what it read before is kept.
  const auto tasks = ReadTaskList(xml);
  ASSERT_TRUE(tasks.has_value());
  EXPECT_EQ(tasks->size(), 1u);
  EXPECT_EQ(ReadRootText(xml), u"");
}

TEST(AnswerReadersTest, ReadersRunOnManyThreadsAtOnce) {
  const std::string xml = "<L>" + kTask + kTask + "</L>";
  std::vector<std::thread> threads;
  std::vector<int> good(8, 0);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        const auto tasks = ReadTaskList(xml);
        ReadTaskList("<L><T><Id>1</I");  // errors on every thread too
        if (tasks && tasks->size() == 2 && (*tasks)[1].price == u"99,188,208") ++good[t];
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (int count : good) EXPECT_EQ(count, 200);
}

}  // namespace
}  // namespace korvana
