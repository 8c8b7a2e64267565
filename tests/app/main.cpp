// The window tests run in one QApplication on the offscreen platform; it is the
// program's own Application, so a failure escaping a handler meets the real dispatch.

#include "app/application.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    testing::InitGoogleTest(&argc, argv);
    navrik::Application app(argc, argv);
    return RUN_ALL_TESTS();
}
