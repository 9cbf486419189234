#pragma once
// Stands in for the user: answers the questions a test expects, in order, and fails the
// test on any question it did not expect.
#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "frame/ui/prompts.h"

namespace vtl::test {

class ScriptedPrompts : public ui::UserPrompts {
public:
  ScriptedPrompts() { previous_ = ui::SetPrompts(this); }
  ~ScriptedPrompts() override { ui::SetPrompts(previous_); }

  void AnswerNext(int result) { answers_.push_back(result); }
  void PickNextFolder(std::wstring path) { folders_.push_back(std::move(path)); }
  // The text typed into the next input dialog; nothing: it is cancelled.
  void TypeNext(std::optional<std::wstring> text) { inputs_.push_back(std::move(text)); }
  void PickNextFiles(std::vector<std::wstring> paths) { files_.push_back(std::move(paths)); }
  const std::vector<std::wstring>& asked() const { return asked_; }

  int MessageBox(HWND, const std::wstring&, const std::wstring& text, int, int) override {
    asked_.push_back(text);
    if (answers_.empty()) {
      ADD_FAILURE() << "unexpected question: " << std::string(text.begin(), text.end());
      return 2;
    }
    int r = answers_.front();
    answers_.pop_front();
    return r;
  }
  bool InputQuery(HWND, ui::InputQueryArgs& args) override {
    if (inputs_.empty()) {
      ADD_FAILURE() << "unexpected input query";
      return false;
    }
    auto text = inputs_.front();
    inputs_.pop_front();
    if (text) args.value = *text;
    return text.has_value();
  }
  std::optional<std::wstring> PickFolder(HWND, const std::wstring&, const std::wstring&) override {
    if (folders_.empty()) return std::nullopt;
    auto f = folders_.front();
    folders_.pop_front();
    return f;
  }
  std::vector<std::wstring> PickFiles(HWND, const ui::FileDialogArgs&) override {
    if (files_.empty()) return {};
    auto f = files_.front();
    files_.pop_front();
    return f;
  }

private:
  ui::UserPrompts* previous_ = nullptr;
  std::deque<int> answers_;
  std::deque<std::wstring> folders_;
  std::deque<std::optional<std::wstring>> inputs_;
  std::deque<std::vector<std::wstring>> files_;
  std::vector<std::wstring> asked_;
};

}  // namespace vtl::test
