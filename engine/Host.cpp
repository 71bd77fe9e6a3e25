/*
 * Supplies the default host services: the local clock split into fields, 53-bit uniform doubles, a
 * seed taken from a clock, and the silent host's answers and folder.
 */
#include "Host.h"

#include <chrono>
#include <ctime>
#include <filesystem>

namespace svx {

DateTime LocalNow() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t t = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  DateTime d;
  d.Year = local.tm_year + 1900;
  d.Month = local.tm_mon + 1;
  d.Day = local.tm_mday;
  d.Hour = local.tm_hour;
  d.Minute = local.tm_min;
  d.Second = local.tm_sec;
  // to_time_t drops the fraction of the second, so the milliseconds come from the full epoch count
  // modulo 1000.
  d.MilliSecond =
      static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
  // tm_wday counts 0 = Sunday, so 1 is added to give 1..7.
  d.DayOfWeek = local.tm_wday + 1;
  return d;
}

// The top 53 of 64 bits, times 2^-53: the largest is (2^53-1)/2^53, exact in a double and below 1.
double Uniform(std::mt19937_64& rng) { return static_cast<double>(rng() >> 11) * 0x1.0p-53; }

std::uint64_t EngineHost::RandomSeed() {
  return static_cast<std::uint64_t>(
      std::chrono::high_resolution_clock::now().time_since_epoch().count());
}

MsgResult SilentHost::ShowMessage(const MessageBoxRequest& request) {
  // The first button of YesNo and YesNoCancel is Yes; every other box gets Ok.
  switch (request.Buttons) {
    case MsgButtons::YesNo:
    case MsgButtons::YesNoCancel:
      return MsgResult::Yes;
    default:
      return MsgResult::Ok;
  }
}

// Reports the process's current working directory as the program folder.
std::string SilentHost::ProgramFolder() const { return std::filesystem::current_path().string(); }

}  // namespace svx
