// Until the main frame exists, the program shows the live list in a plain main window with the
// menus, the toolbar and the machine summary in its status bar.
#include <string>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>

#include "display/FrameSink.h"
#include "display/QuillonView.h"
#include "display/ResourceMenus.h"
#include "model/ProcessOps.h"
#include "res/Resource.h"

namespace {

class PlainFrame : public QMainWindow, public CCmdTarget, public IFrameSink {
public:
    PlainFrame()
    {
        setWindowTitle(QStringLiteral("Vantrel"));
        LoadMenuBar(menuBar(), IDR_MAINFRAME, router_);
        toolBar_ = addToolBar(QStringLiteral("Toolbar"));
        LoadToolBar(toolBar_, IDR_MAINFRAME, router_);
        router_.Action(ID_REFRESH_NOW)->setShortcut(Qt::Key_F5);
        addAction(router_.Action(ID_REFRESH_NOW));
        for (QLabel*& pane : panes_) {
            pane = new QLabel(this);
            statusBar()->addWidget(pane);
        }
        MapCommand(ID_APP_EXIT, [this] { close(); });
        view_ = new CQuillonView(this);
        setCentralWidget(view_);
        router_.SetRoute({view_, this});
        resize(900, 640);
    }

    void Start() { view_->OnInitialUpdate(this); }

    void SetLoad(int processorLoad, int memoryLoad) override
    {
        panes_[2]->setText(QStringLiteral("Load:%1%  ").arg(processorLoad));
        (void)memoryLoad;
    }
    void SetDuration(const std::string& text) override { panes_[5]->setText(QString::fromStdString(text)); }
    void SetMachineText(const std::string& text) override { Pane(0, "Machine:  ", text); }
    void SetProcessorText(const std::string& text) override { Pane(1, "Processors:  ", text); }
    void SetMemoryText(const std::string& text) override { Pane(3, "Memory(Kb): ", text); }
    void SetProcessCountText(const std::string& text) override { Pane(4, "Processes:  ", text); }
    BOOL IsFullScreen() const override { return FALSE; }
    void PostCommand(UINT id) override { router_.Post(id); }
    CCommandRouter& GetCommandRouter() override { return router_; }
    RECT GetToolBarButtonRect(UINT id) const override
    {
        const QWidget* button = toolBar_->widgetForAction(router_.Action(id));
        if (!button || !button->isVisible())
            return RECT{};
        const QPoint topLeft = button->mapToGlobal(QPoint(0, 0));
        return RECT{topLeft.x(), topLeft.y(), topLeft.x() + button->width(), topLeft.y() + button->height()};
    }

private:
    void Pane(int index, const char* prefix, const std::string& text)
    {
        panes_[index]->setText(QString::fromUtf8(prefix) + QString::fromStdString(text));
    }

    mutable CCommandRouter router_;  // actions are made on first request, also from const queries
    QToolBar* toolBar_ = nullptr;
    QLabel* panes_[6] = {};
    CQuillonView* view_ = nullptr;
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ProcessOps ops;
    SetProcessOps(&ops);
    int result = 0;
    {
        PlainFrame frame;
        frame.show();
        frame.Start();
        result = app.exec();
    }
    SetProcessOps(nullptr);
    return result;
}
