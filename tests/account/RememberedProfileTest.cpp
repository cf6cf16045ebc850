// The remembered profile: what the login window reads at creation and writes at each login, and
// the file's own form.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "account/CDlgLogin.h"
#include "account/RememberedProfile.h"
#include "net/TextHelpers.h"
#include "res/CDlgLoginTemplate.h"
#include "session/Session.h"
#include "tests/account/AccountTest.h"

namespace korvana::test {
namespace {

using namespace CDlgLoginIds;

std::string Utf16Le(std::u16string_view text) {
  std::string bytes;
  for (char16_t unit : text) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  return bytes;
}

std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

class RememberedProfileTest : public AccountTest {
 protected:
  std::filesystem::path ProfilePath() const { return dataFolder_ / "Profile"; }

  // A login window as the next start of the program would create it.
  CDlgLogin& NextStartsLoginWindow() {
    auto* login = &TestScope::Keep<CDlgLogin>();
    login->CreateModeless(nullptr);
    return *login;
  }
};

TEST_F(RememberedProfileTest, WithoutAProfileTheFieldsStartEmpty) {
  CDlgLogin& login = NextStartsLoginWindow();
  EXPECT_EQ(login.Text(kAccountEdit), u"");
  EXPECT_EQ(login.Text(kPasswordEdit), u"");
  EXPECT_FALSE(login.IsChecked(kRememberBox));
}

// Remembered at the click, before the service answers: a wrong password is remembered too.
TEST_F(RememberedProfileTest, RememberedLoginFillsTheNextStartsWindow) {
  CKorvanaDlg& main = OpenOnDemoService();
  MessageBoxes boxes;
  const std::u16string password = u"p&ss 中文 =?%";
  LogIn(main, kDemoAccount, password, true);
  ASSERT_TRUE(WaitForLoginEnd(main));
  EXPECT_EQ(boxes.Texts(), std::vector<std::u16string>{std::u16string(kLoginFailed)});

  CDlgLogin& next = NextStartsLoginWindow();
  EXPECT_EQ(next.Text(kAccountEdit), kDemoAccount);
  EXPECT_EQ(next.Text(kPasswordEdit), password);
  EXPECT_TRUE(next.IsChecked(kRememberBox));
}

TEST_F(RememberedProfileTest, TheFileHoldsTheAccountInClearAndThePasswordOnlyProtected) {
  const std::u16string password = u"secret中文";
  ASSERT_TRUE(RememberedProfile(ProfilePath()).Write({std::u16string(kDemoAccount), password}));

  const std::string bytes = ReadBytes(ProfilePath());
  const std::string head = Utf16Le(std::u16string(kDemoAccount) + u"\r\n");
  ASSERT_TRUE(bytes.starts_with(head));  // UTF-16LE, no byte-order mark
  EXPECT_EQ(bytes.find(Utf16Le(password)), std::string::npos);
  EXPECT_EQ(bytes.find(WideToUtf8(password)), std::string::npos);
  EXPECT_EQ(bytes.find(Utf16Le(u"secret")), std::string::npos);
  // The rest is Base64 and nothing follows it, not even a line end.
  for (std::size_t i = head.size(); i < bytes.size(); i += 2) {
    const char c = bytes[i];
    EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/' || c == '=')
        << "byte " << i;
    EXPECT_EQ(bytes[i + 1], '\0');
  }
  struct stat info {};
  ASSERT_EQ(stat(ProfilePath().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // Written whole through a temporary file beside it: nothing else is left in the folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dataFolder_),
                          std::filesystem::directory_iterator()),
            1);

  auto read = RememberedProfile(ProfilePath()).Read();
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->password, password);
}

struct StoredCase {
  const char* name;
  std::u16string text;
  std::u16string account;
  std::u16string password;
};

void PrintTo(const StoredCase& c, std::ostream* out) { *out << c.name; }

class StoredProfile : public RememberedProfileTest,
                      public ::testing::WithParamInterface<StoredCase> {};

// Profiles that were not written by this program: a plain password, bare line ends, missing
// lines, Base64 that is no protected password.
TEST_P(StoredProfile, IsReadAsText) {
  const StoredCase& c = GetParam();
  std::ofstream(ProfilePath(), std::ios::binary) << Utf16Le(c.text);
  CDlgLogin& login = NextStartsLoginWindow();
  EXPECT_EQ(login.Text(kAccountEdit), c.account);
  EXPECT_EQ(login.Text(kPasswordEdit), c.password);
  EXPECT_TRUE(login.IsChecked(kRememberBox));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, StoredProfile,
    ::testing::Values(
        StoredCase{"plain_password", u"13800138001\r\nplain pw", u"13800138001", u"plain pw"},
        StoredCase{"base64_but_not_protected", u"13800138001\r\nYWJj", u"13800138001", u"YWJj"},
        StoredCase{"bare_line_end", u"13800138001\nsecret", u"13800138001", u"secret"},
        StoredCase{"account_only", u"13800138001", u"13800138001", u""},
        StoredCase{"empty_file", u"", u"", u""},
        StoredCase{"byte_order_mark", u"\uFEFF13800138001\r\npw", u"13800138001", u"pw"}),
    [](const ::testing::TestParamInfo<StoredCase>& info) { return std::string(info.param.name); });

// Unticked, the profile goes at the click, whatever the service then says.
TEST_F(RememberedProfileTest, UntickedDeletesTheProfileEvenWhenTheLoginFails) {
  ASSERT_TRUE(RememberedProfile(ProfilePath()).Write({u"13800138001", u"old"}));
  CKorvanaDlg& main = OpenOnDemoService();
  MessageBoxes boxes;
  LogIn(main, kDemoAccount, u"wrong", false);
  ASSERT_TRUE(WaitForLoginEnd(main));
  EXPECT_EQ(boxes.Texts(), std::vector<std::u16string>{std::u16string(kLoginFailed)});
  EXPECT_FALSE(std::filesystem::exists(ProfilePath()));
}

TEST_F(RememberedProfileTest, AnUnwritableDataFolderDoesNotStopTheLogin) {
  // A file where the folder should be: nothing can be written below it.
  const std::filesystem::path blocked = dataFolder_ / "not-a-folder";
  std::ofstream(blocked) << "x";
  Session::Instance().SetDataFolder(blocked.u16string());
  CKorvanaDlg& main = OpenOnDemoService();
  MessageBoxes boxes;
  LogIn(main, kDemoAccount, kDemoPassword, true);
  ASSERT_TRUE(WaitForLoginEnd(main));
  EXPECT_TRUE(boxes.Shown().empty());
  EXPECT_FALSE(Session::Instance().Token().empty());
}

}  // namespace
}  // namespace korvana::test
