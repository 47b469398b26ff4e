// SPDX-License-Identifier: MIT
#pragma once

#include "ui/Application.h"
#include "ui/tests/ScriptedPlatform.h"

#include <QDir>
#include <QTemporaryDir>

#include <memory>

namespace cellweave {

// A started Application in a fresh current folder, where the settings file goes, with every
// dialog answered from a script. The previous current folder comes back before the fresh one is
// removed.
class AppUnderTest {
  public:
    explicit AppUnderTest(Application::EndHandler onEnd) : oldFolder_(QDir::currentPath()) {
        QDir::setCurrent(Folder.path());
        App = std::make_unique<Application>(Platform, std::move(onEnd));
        App->Start();
    }
    ~AppUnderTest() {
        App.reset();
        QDir::setCurrent(oldFolder_);
    }
    AppUnderTest(const AppUnderTest&) = delete;
    AppUnderTest& operator=(const AppUnderTest&) = delete;

    QTemporaryDir Folder;
    ScriptedPlatform Platform;
    std::unique_ptr<Application> App;

  private:
    QString oldFolder_;
};

} // namespace cellweave
