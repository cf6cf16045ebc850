#include "service/DemoData.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "service/api/Clock.h"
#include "service/store/Store.h"

namespace korvana::service {
namespace {

struct DemoMember {
  const char* account;
  const char* qq;
  const char* shopUrl;
  bool chatEnabled;
};

constexpr DemoMember kMembers[] = {
    {"13800138001", "10001001", "https://shop10001001.taobao.com", true},
    {"13912345678", "20002002", "https://shop20002002.taobao.com", true},
    {"15800001111", "30003003", "https://shop30003003.taobao.com", false},
    {"18688886666", "40004004", "https://shop40004004.taobao.com", true},
};

struct DemoTask {
  int owner;  // index into kMembers
  const char* price;
  const char* note;
  int minutesAgo;
};

// Everyday work one shop owner asks of another: photography, design, copywriting, customer
// service, packing and shipping, sourcing.
constexpr DemoTask kTasks[] = {
    {1, "99,188,208", "新品上架前需要拍一组商品图：12款女装，白底主图加模特上身图，可寄样品。",
     3000},
    {0, "50", "为三款茶叶礼盒撰写详情页文案和商品标题，突出产地和冲泡方法，两天内交稿。", 1500},
    {2, "188", "大促期间需要客服帮忙值夜班（晚10点到早8点），熟悉售前咨询和售后流程，按天结算。",
     600},
    {3, "120,150", "寻找长期合作的设计师，负责店铺首页、主图和详情页设计，按件计费。", 240},
    {1, "30,50,99",
     "仓库临时缺人，需要帮忙打包发货：\n1. 按订单拣货\n2. 核对数量并打包\n3. 打印面单交给快递", 90},
    {3, "99", "帮忙在义乌寻找保温杯源头工厂，要求能小批量定制logo，提供样品和报价单。", 20},
};

struct DemoItem {
  int member;  // index into kMembers
  int task;    // index into kTasks
  int status;
  int minutesAgo;
};

// One item today and one from an earlier day, so both tabs of the task management show rows.
constexpr DemoItem kItems[] = {
    {0, 0, 1, 2 * 24 * 60},
    {0, 3, 0, 5},
};

}  // namespace

bool DemoData::FillIfEmpty(StoreConnection& store, const PasswordHasher& hasher, std::time_t now) {
  MemberStore& members = store.Members();
  if (members.Count() > 0) return false;
  // Hashed before the lock: other processes starting at the same moment wait no longer than
  // the filling takes.
  const std::string passwordHash = hasher.Hash(kPassword);
  // Several processes starting at once on one new database: one fills it, the others find it
  // filled once they hold the lock.
  const SetUpLock lock(store);
  if (members.Count() > 0) return false;
  std::vector<std::int64_t> memberIds;
  for (const DemoMember& demo : kMembers) {
    StoredMember member;
    member.username = demo.account;
    member.passwordHash = passwordHash;
    member.qq = demo.qq;
    member.shopUrl = demo.shopUrl;
    member.chatEnabled = demo.chatEnabled;
    memberIds.push_back(members.Create(member).value());
  }
  TaskStore& tasks = store.Tasks();
  std::vector<std::int64_t> taskIds;
  for (const DemoTask& demo : kTasks) {
    taskIds.push_back(tasks.Publish(memberIds[static_cast<std::size_t>(demo.owner)], demo.price,
                                    demo.note, now - demo.minutesAgo * 60));
  }
  TaskItemStore& items = store.TaskItems();
  for (const DemoItem& demo : kItems) {
    // Shortly after midnight "5 minutes ago" would be yesterday; today's item stays today.
    const std::time_t created = std::max<std::time_t>(
        now - demo.minutesAgo * 60,
        demo.minutesAgo < 24 * 60 ? Clock::StartOfLocalDay(now) : now - demo.minutesAgo * 60);
    const auto id = items.Add(memberIds[static_cast<std::size_t>(demo.member)],
                              taskIds[static_cast<std::size_t>(demo.task)], created);
    items.SetStatus(id.value(), demo.status);
  }
  return true;
}

std::string DemoData::Description() {
  std::string text = "Demo members (--demo), all with the password \"";
  text += kPassword;
  text += "\":\n";
  for (const DemoMember& demo : kMembers) {
    text += "  ";
    text += demo.account;
    text += "  QQ ";
    text += demo.qq;
    text += "  ";
    text += demo.shopUrl;
    if (!demo.chatEnabled) text += "  (does not take chat)";
    text += "\n";
  }
  return text;
}

}  // namespace korvana::service
