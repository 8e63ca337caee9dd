// Finding the application from any object: the explicit parent_app link before the parent, only an
// application that has its language, and an end to the search on a cycle of links.

#include "translation_fixture.h"

namespace lumivane::testing {
namespace {

TEST(ApplicationSearchTest, FindsTheApplicationUpTheWidgetTree) {
    FakeApplication app{"EN"};
    QWidget frame(&app);
    QWidget button(&frame);

    EXPECT_EQ(_application_from_parent(&button), &app);
    EXPECT_EQ(_application_from_parent(&app), &app);
    EXPECT_EQ(_application_from_parent(nullptr), nullptr);
}

TEST(ApplicationSearchTest, AnApplicationWithoutItsLanguageDoesNotCount) {
    FakeApplication outer{"DE"};
    FakeApplication starting{"", &outer};
    QWidget label(&starting);

    EXPECT_EQ(_application_from_parent(&label), &outer);
    outer.language.clear();
    EXPECT_EQ(_application_from_parent(&label), nullptr);
}

TEST(ApplicationSearchTest, TheParentAppLinkComesBeforeTheParent) {
    FakeApplication english{"EN"};
    FakeApplication german{"DE"};
    QWidget dialog_owner(&english);
    set_parent_app(dialog_owner, &german);

    EXPECT_EQ(_application_from_parent(&dialog_owner), &german);

    // A link to an object that is no application leads on from that object.
    QObject helper(&german);
    set_parent_app(dialog_owner, &helper);
    EXPECT_EQ(_application_from_parent(&dialog_owner), &german);

    // An empty link counts as none.
    set_parent_app(dialog_owner, nullptr);
    EXPECT_EQ(_application_from_parent(&dialog_owner), &english);
}

TEST(ApplicationSearchTest, ACycleOfLinksEndsTheSearchWithoutResult) {
    QObject first;
    QObject second;
    set_parent_app(first, &second);
    set_parent_app(second, &first);
    EXPECT_EQ(_application_from_parent(&first), nullptr);

    QObject self;
    set_parent_app(self, &self);
    EXPECT_EQ(_application_from_parent(&self), nullptr);

    // A cycle through a parent: the child links to an object whose parent is the child itself.
    QObject child;
    QObject grandchild(&child);
    set_parent_app(child, &grandchild);
    EXPECT_EQ(_application_from_parent(&grandchild), nullptr);
}

}  // namespace
}  // namespace lumivane::testing
