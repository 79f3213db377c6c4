#pragma once
// Menus and toolbars built from their resources (res/Menus.h), every item the command router's
// action for its command, so a command shows one state wherever it appears.
//
// - Every menu and submenu runs the updates of its actions just before it opens.
// - An action takes the text of the menu item it appears under (mnemonics kept as "&"); a
//   command with a prompt string gets its toolbar tip as its tooltip. A toolbar-only command
//   with no menu text is named by its tip. Status-bar prompts are not shown anywhere.
// - Toolbar buttons show the desktop icon theme's standard picture where one exists for the
//   command (refresh, full screen, about), else the program's own; menus show no pictures.

#include <memory>

#include <QIcon>

#include "platform/CommandRouter.h"
#include "platform/WinTypes.h"

class QMenu;
class QMenuBar;
class QToolBar;
class QWidget;

// Adds the top-level popups of a menu resource to the bar; FALSE for an unknown menu.
BOOL LoadMenuBar(QMenuBar* bar, UINT menuId, CCommandRouter& router);

// The popup at a position of a menu resource's top level (the context and drop-down menus have
// one, at 0) as a menu the caller owns; null when there is none.
std::unique_ptr<QMenu> LoadPopupMenu(UINT menuId, int position, CCommandRouter& router,
                                     QWidget* parent = nullptr);

// Adds the buttons and separators of a toolbar resource, with 16-pixel pictures; FALSE for an
// unknown toolbar.
BOOL LoadToolBar(QToolBar* bar, UINT toolbarId, CCommandRouter& router);

// The picture of a toolbar button: the theme's where the command has a standard one and the
// theme provides it, else the program's own; a null icon for a command without a button.
QIcon ToolbarButtonIcon(UINT id);
