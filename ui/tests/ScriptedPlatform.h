#pragma once

#include "ui/Platform.h"

#include <QImage>

#include <deque>
#include <string>
#include <vector>

namespace cellweave {

// Answers every dialog from queues the test fills and records each call. A call with no answer
// queued is recorded as "unscripted" and answered with the choice that changes nothing, so a
// test sees it instead of hanging on a dialog.
class ScriptedPlatform : public Platform {
  public:
    struct Message {
        std::string Title;
        std::string Text;
        MessageButtons Buttons;
    };

    std::deque<MessageAnswer> MessageAnswers;
    std::deque<std::optional<Colour>> ColourAnswers;
    std::deque<std::optional<FontChoice>> FontAnswers;

    std::vector<Message> Messages;
    std::vector<Colour> ColourRequests;
    std::vector<FontRequest> FontRequests;
    std::vector<std::string> OpenedDocuments;
    int Unscripted = 0;

    MessageAnswer ShowMessage(const std::string& title, const std::string& text,
                              MessageButtons buttons) override {
        Messages.push_back({title, text, buttons});
        if (buttons == MessageButtons::Ok) return MessageAnswer::Ok;
        if (MessageAnswers.empty()) {
            ++Unscripted;
            return MessageAnswer::No;
        }
        const MessageAnswer answer = MessageAnswers.front();
        MessageAnswers.pop_front();
        return answer;
    }
    std::optional<std::string> AskText(const std::string&, const std::string&,
                                       const std::string&) override {
        ++Unscripted;
        return std::nullopt;
    }
    std::optional<Colour> ChooseColour(Colour initial) override {
        ColourRequests.push_back(initial);
        return Next(ColourAnswers);
    }
    std::optional<FontChoice> ChooseFont(const FontRequest& request) override {
        FontRequests.push_back(request);
        return Next(FontAnswers);
    }
    std::optional<SaveFileChoice> ChooseSaveFile(const SaveFileRequest&) override {
        ++Unscripted;
        return std::nullopt;
    }
    bool ChoosePrinter() override {
        ++Unscripted;
        return false;
    }
    bool SetClipboardImage(const QImage&) override {
        ++Unscripted;
        return false;
    }
    bool OpenDocument(const std::string& path) override {
        OpenedDocuments.push_back(path);
        return false;
    }

  private:
    template <class T> std::optional<T> Next(std::deque<std::optional<T>>& answers) {
        if (answers.empty()) {
            ++Unscripted;
            return std::nullopt;
        }
        std::optional<T> answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

} // namespace cellweave
