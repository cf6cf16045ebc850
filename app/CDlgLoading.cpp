/*
 * Builds the dialog from its template and adds no behaviour.
 */
#include "app/CDlgLoading.h"

#include "res/CDlgLoadingTemplate.h"

namespace korvana {

CDlgLoading::CDlgLoading() : ui::Window(kCDlgLoadingTemplate) {}

}  // namespace korvana
