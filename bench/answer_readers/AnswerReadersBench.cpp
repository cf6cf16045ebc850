// Reading a task list answer into records, beside libxml2 parsing the same bytes into a tree
// and freeing it without looking at it (xmlReadMemory and xmlFreeDoc with the options the client
// parsed with when it read through a tree). Goal: reading takes no longer than that bare parse,
// at every size.

#include <benchmark/benchmark.h>
#include <libxml/parser.h>

#include <random>
#include <string>

#include "bench/goals/RatioGoals.h"
#include "net/AnswerReaders.h"

namespace {

// Common task requirement phrases; a note is several of them, as members write them.
const char* const kPhrases[] = {
    "拍摄白底主图和细节图，每款八张。",         "收到样品后三天内交图，不满意可重拍一次。",
    "详情页文案需突出产地和工艺，三百字以上。", "客服需熟悉退换货流程，夜班十点到早八点。",
    "打包时每件加气泡膜，当天下午四点前发出。", "帮忙寻找保温杯源头工厂，要求能小批量定制。",
    "店铺首页设计两版方案，可修改三次。",       "商品标题优化，关键词由店主提供。",
};

std::string TaskElement(std::mt19937& random, int id) {
  std::string note;
  const int phrases = 1 + static_cast<int>(random() % 5);
  for (int i = 0; i < phrases; ++i) note += kPhrases[random() % std::size(kPhrases)];
  const std::string owner = "138" + std::to_string(10000000 + random() % 89999999);
  return "<Task><Id>" + std::to_string(100000 + id) +
         "</Id><View_CreateTime>2014-03-02 09:05:07</View_CreateTime><Note>" + note +
         "</Note><Price>99,188,208</Price><View_OwnerUsername>" + owner +
         "</View_OwnerUsername><View_UserId>" + std::to_string(1 + random() % 50000) +
         "</View_UserId><OwnerQQ>" + std::to_string(10000000 + random() % 2000000000) +
         "</OwnerQQ></Task>";
}

// The service's answer to ListTasks: no text between the records.
std::string TaskListAnswer(int tasks) {
  std::mt19937 random(static_cast<unsigned>(tasks));
  std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?><ArrayOfTask>";
  for (int id = 0; id < tasks; ++id) xml += TaskElement(random, id);
  return xml + "</ArrayOfTask>";
}

void ReadTaskList(benchmark::State& state) {
  const std::string xml = TaskListAnswer(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto tasks = korvana::ReadTaskList(xml);
    benchmark::DoNotOptimize(tasks);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(xml.size()));
  state.SetComplexityN(state.range(0));
}

void ParseAndFreeFloor(benchmark::State& state) {
  const std::string xml = TaskListAnswer(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    xmlDoc* doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, "utf-8",
                                XML_PARSE_RECOVER | XML_PARSE_NONET);
    benchmark::DoNotOptimize(doc);
    xmlFreeDoc(doc);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(xml.size()));
  state.SetComplexityN(state.range(0));
}

BENCHMARK(ReadTaskList)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(ParseAndFreeFloor)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace

int main(int argc, char** argv) {
  korvana::bench::InitializeInTurns(argc, argv);
  korvana::bench::RunAndJudge({{"ReadTaskList", "ParseAndFreeFloor", 1.0}});
  benchmark::Shutdown();
  return 0;
}
