#include "views/project_file_actions.h"

#include <QPushButton>

namespace tavorin {

QPushButton* fileActionButton(const QString& text, const std::optional<ProjectFileActions>& actions,
                              std::function<void()> ProjectFileActions::*action) {
    auto* button = new QPushButton(text);
    const std::function<void()> run = actions ? (*actions).*action : std::function<void()>();
    button->setEnabled(static_cast<bool>(run));
    if (run) {
        QObject::connect(button, &QPushButton::clicked, button, run);
    }
    return button;
}

}  // namespace tavorin
