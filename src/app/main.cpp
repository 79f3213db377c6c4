// Vantrel: a desktop process monitor.
#include "app/VantrelApp.h"

int main(int argc, char** argv)
{
    CVantrelApp app(argc, argv);
    return AfxWinMain(app);
}
