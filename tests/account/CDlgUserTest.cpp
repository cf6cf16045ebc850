// The personal centre page: what each profile answer shows, and what it leaves.

#include <gtest/gtest.h>

#include <QTest>

#include "account/CDlgUser.h"
#include "platform/ui/Link.h"
#include "res/CDlgUserTemplate.h"
#include "session/AppSettings.h"
#include "session/Messages.h"
#include "tests/account/AccountTest.h"

namespace korvana::test {
namespace {

using namespace CDlgUserIds;

// The fields in the page's order: account, QQ, shop link, phone, balance, and the three the
// page never fills.
std::vector<std::u16string> Fields(CDlgUser& page) {
  std::vector<std::u16string> texts;
  // The order matters: kFullFields and the case table below are compared with this list position
  // by position.
  for (int id : {kAccountField, kQqField, kShopLink, kPhoneField, kBalanceField, kQqGroupField,
                 kMailField, kAlipayField}) {
    texts.push_back(page.Text(id));
  }
  return texts;
}

class UserPageTest : public AccountTest {
 protected:
  // Creates the page on first use and hands back the same one afterwards, so a test can replace
  // the settings before the page exists. The owner window has to be created first, because the
  // page is made as its child.
  CDlgUser& Page() {
    if (page_ == nullptr) {
      owner_ = std::make_unique<ui::Window>(kCDlgUserTemplate);
      owner_->CreateModeless(nullptr);
      page_ = std::make_unique<CDlgUser>();
      page_->CreateChild(owner_.get());
    }
    return *page_;
  }

  // The tests read the fields right after this call without waiting, so the message has to be
  // handled by the time SendWith returns.
  void Show(const std::string& answer) { Page().Ref().SendWith(UM_DETAILS_READY, answer); }

  // Declared before page_ because members are destroyed in reverse order: the child page goes
  // first, then the window that owns it.
  std::unique_ptr<ui::Window> owner_;
  std::unique_ptr<CDlgUser> page_;
};

TEST_F(UserPageTest, NamesTheSupportQqOfTheSettingsAndStartsHidden) {
  AppSettings settings;
  settings.supportQq = u"31415926";
  ReplaceSettings(settings);
  EXPECT_EQ(Page().Text(kSupportLabel), u"若需修改信息请联系QQ: 31415926");
  EXPECT_FALSE(Page().IsVisible());
  EXPECT_EQ(Page().Text(kShopLink), u"https://www.taobao.com");
}

struct AnswerCase {
  const char* name;
  std::string answer;
  std::vector<std::u16string> fields;  // after a full profile was shown first
};

void PrintTo(const AnswerCase& c, std::ostream* out) { *out << c.name; }

class ProfileAnswer : public UserPageTest, public ::testing::WithParamInterface<AnswerCase> {};

const std::string kFullProfile =
    "<User><Username>13800138001</Username><QQAccount>10001001</QQAccount>"
    "<ShopUrl>https://shop.example.com/?a=1&amp;b=2</ShopUrl></User>";

// The user name fills both the account and the phone field, and the escaped ampersand in the shop
// link is read as a plain one. The balance shows 0 although the answer holds none.
const std::vector<std::u16string> kFullFields = {u"13800138001",
                                                 u"10001001",
                                                 u"https://shop.example.com/?a=1&b=2",
                                                 u"13800138001",
                                                 u"0",
                                                 u"",
                                                 u"",
                                                 u""};

// Each answer comes after a full profile: what it lacks keeps what the page showed.
TEST_P(ProfileAnswer, ShowsWhatItHoldsAndKeepsTheRest) {
  Show(kFullProfile);
  // Ends the test on a mismatch: without the full profile on the page, a kept value could not be
  // told from one that was never shown.
  ASSERT_EQ(Fields(Page()), kFullFields);
  Show(GetParam().answer);
  EXPECT_EQ(Fields(Page()), GetParam().fields);
}

// With qq_only the QQ turns from 10001001 to 777 while account, shop and phone keep the first
// profile's values. An empty root, text that is not XML and an empty answer change nothing.
INSTANTIATE_TEST_SUITE_P(
    Answers, ProfileAnswer,
    ::testing::Values(AnswerCase{"another_member",
                                 "<User><Username>13912345678</Username><QQAccount>2</QQAccount>"
                                 "<ShopUrl>shop2.example.com</ShopUrl></User>",
                                 {u"13912345678", u"2", u"shop2.example.com", u"13912345678", u"0",
                                  u"", u"", u""}},
                      AnswerCase{"qq_only",
                                 "<User><QQAccount>777</QQAccount></User>",
                                 {u"13800138001", u"777", u"https://shop.example.com/?a=1&b=2",
                                  u"13800138001", u"0", u"", u"", u""}},
                      AnswerCase{"empty_root", "<User/>", kFullFields},
                      AnswerCase{"not_xml", "Service Unavailable", kFullFields},
                      AnswerCase{"failed_request", "", kFullFields}),
    [](const ::testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

// A shop written without a scheme opens as http://, one with a blank after it opens too; any
// other scheme opens nothing.
TEST_F(UserPageTest, TheShopLinkOpensTheMembersShop) {
  std::vector<std::u16string> opened;
  // The lambda refers to the local list, so the opener has to be replaced again before the test
  // returns.
  ui::SetLinkOpener([&](const std::u16string& url) { opened.push_back(url); });
  for (const char* shop : {"shop.example.com/s?id=1", "https://shop.example.com/",
                           "javascript:alert(1)", "https://shop.example.com "}) {
    Show(std::string("<User><ShopUrl>") + shop + "</ShopUrl></User>");
    QTest::mouseClick(Page().ControlWidget(kShopLink), Qt::LeftButton);
  }
  ui::SetLinkOpener({});
  // Four clicks leave three entries: the third shop adds none, and the fourth loses its trailing
  // blank.
  EXPECT_EQ(opened, (std::vector<std::u16string>{u"http://shop.example.com/s?id=1",
                                                 u"https://shop.example.com/",
                                                 u"https://shop.example.com"}));
}

}  // namespace
}  // namespace korvana::test
