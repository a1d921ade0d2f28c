#pragma once
#include <span>
#include <string>

namespace plova {

// The quiet-start flag counts only as an exact, whole, case-sensitive argument: "--Hidden" and
// "--hidden=1" do not count. Every argument is scanned (including argv[0], which can never match
// a real program path anyway), so the answer is the same whoever asks.
bool has_hidden_flag(std::span<const std::string> args);

}  // namespace plova
