#pragma once

// A ListTasks answer as the service sends it, and the same tasks as the task hall reads them.

#include <string>
#include <vector>

struct HallTask {
  std::u16string id, createTime, note, ownerUsername, userId, ownerQq, price;
};

// Task n of a made-up but realistic list: 11-digit accounts, QQ numbers, Chinese requirement
// texts of 20 to 70 characters, price lists.
HallTask MakeHallTask(int n);

// The answer body holding the tasks, records without text between them, as the service writes it.
std::string MakeListTasksAnswer(const std::vector<HallTask>& tasks);
