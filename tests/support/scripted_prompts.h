#pragma once
// Stands in for the user: answers the questions a test expects, in order, and fails the
// test on any question it did not expect.
#include <gtest/gtest.h>

#include <any>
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
  // The next input query is answered with this text (OK), or cancelled when nothing.
  void AnswerNextInput(std::optional<std::wstring> text) { inputs_.push_back(std::move(text)); }
  void PickNextFiles(std::vector<std::wstring> paths) { files_.push_back(std::move(paths)); }
  // The next showing of our own dialog `name` answers `result` (a std::optional<T> of
  // the dialog's result type; std::nullopt of it for Cancel).
  template <class T>
  void AnswerDialog(std::wstring name, std::optional<T> result) {
    dialogs_.push_back({std::move(name), std::any(std::move(result))});
  }
  const std::vector<std::wstring>& inputPrompts() const { return inputPrompts_; }
  const std::vector<std::wstring>& asked() const { return asked_; }

  int MessageBox(HWND, const std::wstring&, const std::wstring& text, ui::ButtonSet, ui::MsgIcon) override {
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
    inputPrompts_.push_back(args.prompt);
    if (inputs_.empty()) {
      ADD_FAILURE() << "unexpected input query: " << std::string(args.prompt.begin(), args.prompt.end());
      return false;
    }
    std::optional<std::wstring> text = std::move(inputs_.front());
    inputs_.pop_front();
    if (!text) return false;
    args.value = *text;
    return true;
  }
  std::optional<std::wstring> PickFolder(HWND, const std::wstring&, const std::wstring&) override {
    if (folders_.empty()) return std::nullopt;
    auto f = folders_.front();
    folders_.pop_front();
    return f;
  }
  std::vector<std::wstring> PickFiles(HWND, const ui::FileDialogArgs&) override {
    if (files_.empty()) return {};
    auto f = std::move(files_.front());
    files_.pop_front();
    return f;
  }
  std::optional<std::any> OwnDialog(std::wstring_view dialog) override {
    for (auto it = dialogs_.begin(); it != dialogs_.end(); ++it) {
      if (it->first != dialog) continue;
      std::any answer = std::move(it->second);
      dialogs_.erase(it);
      return answer;
    }
    return std::nullopt;  // not scripted: the real dialog shows
  }

private:
  ui::UserPrompts* previous_ = nullptr;
  std::deque<int> answers_;
  std::deque<std::wstring> folders_;
  std::deque<std::optional<std::wstring>> inputs_;
  std::deque<std::vector<std::wstring>> files_;
  std::deque<std::pair<std::wstring, std::any>> dialogs_;
  std::vector<std::wstring> inputPrompts_;
  std::vector<std::wstring> asked_;
};

}  // namespace vtl::test
