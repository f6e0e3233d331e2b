#include "widgets/WidgetSet.h"
// STUB
PointerState pointerState;
WidgetSet widgetSet;
int WidgetSet::CreateWidget(const std::string&, uint32_t, int, int, ClickCallback) { return 0; }
int WidgetSet::FindWidget(const std::string&) const { return -1; }
Widget* WidgetSet::Find(const std::string&) { return nullptr; }
void WidgetSet::SetWidgetX(const std::string&, int) {}
void WidgetSet::SetWidgetY(const std::string&, int) {}
void WidgetSet::SetViewWidth(const std::string&, int) {}
void WidgetSet::SetViewHeight(const std::string&, int) {}
void WidgetSet::SetScrollX(const std::string&, int) {}
void WidgetSet::SetScrollY(const std::string&, int) {}
int WidgetSet::GetContentWidth(const std::string&) const { return 0; }
int WidgetSet::GetContentHeight(const std::string&) const { return 0; }
void WidgetSet::ResizeContent(const std::string&, int, int) {}
void WidgetSet::SetPersistentDrawing(const std::string&) {}
void WidgetSet::SetTransientDrawing(const std::string&) {}
void WidgetSet::GetPointerInWidget(const std::string&, int& x, int& y) const { x = y = 0; }
void WidgetSet::GetPointerPosition(int& x, int& y) const { x = y = 0; }
void WidgetSet::Compose() {}
void WidgetSet::DispatchMouseDown(int, int, int) {}
void WidgetSet::ReleaseScrollArrows() {}
void WidgetSet::FillWidgetRect(const std::string&, Uint32, int, int, int, int) {}
void WidgetSet::DrawDashedFrame(const std::string&, Uint32, int, int, int, int) {}
void WidgetSet::ClearWidget(const std::string&) {}
void WidgetSet::PaintTile(Widget&, const Uint32*, uint64_t, int, int) {}
void ClearScreen() {}
void ClearScreenRect(int, int, int, int) {}
