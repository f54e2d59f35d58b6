#include "shell/gtk/webkit_view.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace tarnvik::shell {
namespace {

std::vector<WebKitContextMenuAction> actions_of(WebKitContextMenu* menu) {
    std::vector<WebKitContextMenuAction> actions;
    for (GList* l = webkit_context_menu_get_items(menu); l; l = l->next)
        actions.push_back(webkit_context_menu_item_get_stock_action(WEBKIT_CONTEXT_MENU_ITEM(l->data)));
    return actions;
}

// The menu the engine offers on the page's background, and on a link or a
// text field: nothing that loads the page afresh or leaves it stays.
TEST(PageContextMenu, OffersNothingThatNavigatesOrOpensAWindow) {
    const WebKitContextMenuAction offered[] = {
        WEBKIT_CONTEXT_MENU_ACTION_GO_BACK,
        WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD,
        WEBKIT_CONTEXT_MENU_ACTION_STOP,
        WEBKIT_CONTEXT_MENU_ACTION_RELOAD,
        WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW,
        WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD,
        WEBKIT_CONTEXT_MENU_ACTION_COPY,
        WEBKIT_CONTEXT_MENU_ACTION_PASTE,
        WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL,
        WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT,
    };
    WebKitContextMenu* menu = webkit_context_menu_new();
    for (auto action : offered)
        webkit_context_menu_append(menu, webkit_context_menu_item_new_from_stock_action(action));

    leave_out_of_the_menu(menu);
    EXPECT_EQ(actions_of(menu), (std::vector<WebKitContextMenuAction>{
                                    WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD, WEBKIT_CONTEXT_MENU_ACTION_COPY,
                                    WEBKIT_CONTEXT_MENU_ACTION_PASTE, WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL}));
    g_object_unref(menu);

    // The background's menu holds only the four navigation items: none is left.
    WebKitContextMenu* background = webkit_context_menu_new();
    for (auto action : {WEBKIT_CONTEXT_MENU_ACTION_GO_BACK, WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD,
                        WEBKIT_CONTEXT_MENU_ACTION_RELOAD, WEBKIT_CONTEXT_MENU_ACTION_STOP})
        webkit_context_menu_append(background, webkit_context_menu_item_new_from_stock_action(action));
    leave_out_of_the_menu(background);
    EXPECT_EQ(webkit_context_menu_get_n_items(background), 0u);
    g_object_unref(background);
}

}  // namespace
}  // namespace tarnvik::shell
