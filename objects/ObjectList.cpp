#include "objects/ObjectList.h"
#include "objects/Enemy.h"
// STUB
ObjectList objectList;
void ObjectList::SetWidgetName(const std::string& n) { widgetName = n; }
void ObjectList::ClearSelection() { selectedOffset = -1; }
int ObjectList::ClickAt(int, int) { return 0; }
void ObjectList::UpdateAndDraw() {}
Enemy* KindForCode(int) { return nullptr; }
