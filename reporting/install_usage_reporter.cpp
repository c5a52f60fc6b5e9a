/*
 * Gives the controller a usage reporter that sends through the program's single report bridge.
 */
#include "reporting/install_usage_reporter.h"

#include "core/assistant_logic.h"
#include "reporting/report_bridge.h"
#include "reporting/usage_reporter.h"

#include <memory>

void InstallUsageReporter() {
    AssistantLogic::Instance()->SetUsageReporter(
        std::make_unique<UsageReporter>(ReportBridge::Instance()));
}
