/*
 * Builds the row menu as a flat list, made anew on each call, so callers share no state.
 */
#include "res/TaskProcessMenuTemplate.h"

#include "res/CDlgTaskListTemplate.h"

namespace korvana {

using namespace CDlgTaskListIds;

std::vector<ui::MenuItem> TaskProcessMenu() {
  // A default item, without command or text, marks a dividing line.
  const ui::MenuItem separator{};
  return {
      {kTaskInfoCommand, u"任务信息"},
      separator,
      {kInProgressCommand, u"进行中"},
      {kPaidCommand, u"已付款"},
      {kReceivedCommand, u"已收货"},
      {kDeleteCommand, u"删除任务"},
      separator,
      {kReportCommand, u"举报"},
  };
}

}  // namespace korvana
