/*
 * Builds a repeatable list of tasks and writes it out as one XML string. MakeHallTask derives each
 * field from the index alone, so the same n gives the same task in every run. MakeListTasksAnswer
 * then turns the UTF-16 fields into UTF-8 elements through AddField.
 */
#include "HallAnswer.h"

#include <QString>

namespace {

const char16_t* const kNoteParts[] = {
    u"新品上架需要拍摄主图和细节图，白底，每款八张，可寄样品。",
    u"店铺首页改版，需要设计师出两版方案，按页计费。",
    u"女装详情页文案，突出面料和版型，文字不少于三百字。",
    u"大促期间需要客服值夜班，熟悉售前咨询和退换货流程。",
    u"长期合作，每天帮忙打包发货五十单，价格可谈。",
};

std::string Utf8(const std::u16string& text) {
  return QString::fromStdU16String(text).toStdString();
}

// The value goes in unescaped, so it must hold no '<' or '&'; the values made below hold neither.
void AddField(std::string& out, const char* name, const std::u16string& value) {
  out += '<';
  out += name;
  out += '>';
  out += Utf8(value);
  out += "</";
  out += name;
  out += '>';
}

std::u16string Number(long long value) { return QString::number(value).toStdU16String(); }

}  // namespace

HallTask MakeHallTask(int n) {
  HallTask task;
  task.id = Number(100000 + n);
  // For n = 23 this gives "2024-05-13 13:33:03"; the day stays within 10 to 29.
  task.createTime = u"2024-05-" + Number(10 + n % 20) + u" 1" + Number(n % 10) + u":3" +
                    Number(n % 10) + u":0" + Number(n % 10);
  task.note = kNoteParts[n % 5];
  // The offset of 2 modulo 5 picks a part other than the first: n = 1 joins parts 1 and 3.
  if (n % 2 == 1) task.note += kNoteParts[(n + 2) % 5];
  task.ownerUsername = Number(13800000000LL + n);
  task.userId = n % 7 == 0 ? u"0" : Number(5000 + n % 3000);
  task.ownerQq = Number(100000000LL + n * 7LL);
  task.price = n % 3 == 0 ? u"99,188,208" : Number(10 + n % 500);
  return task;
}

std::string MakeListTasksAnswer(const std::vector<HallTask>& tasks) {
  std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?><ArrayOfTask>";
  for (const HallTask& task : tasks) {
    out += "<Task>";
    AddField(out, "Id", task.id);
    AddField(out, "View_CreateTime", task.createTime);
    AddField(out, "Note", task.note);
    AddField(out, "Price", task.price);
    AddField(out, "View_OwnerUsername", task.ownerUsername);
    AddField(out, "View_UserId", task.userId);
    AddField(out, "OwnerQQ", task.ownerQq);
    out += "</Task>";
  }
  out += "</ArrayOfTask>";
  return out;
}
