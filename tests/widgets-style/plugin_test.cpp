// The plug-in as Qt's style factory sees it.

#include "qtTestSupport.hpp"
#include "test_programs.hpp"

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QPluginLoader>
#include <QStyle>
#include <QStyleFactory>
#include <QStylePlugin>

#include <gtest/gtest.h>

#include <memory>

namespace {

class PluginTest : public ::testing::Test
{
protected:
    // Both variables are set before the application exists, because Qt works out its plug-in
    // search path from the environment at start. With the application created first, the factory
    // might not find the plug-in.
    static void SetUpTestSuite()
    {
        qputenv("QT_PLUGIN_PATH", OSTRA_PLUGIN_DIR);
        qputenv("OSTRA_STYLE", OSTRA_EXAMPLE_STYLE);
        ostratest::application();
    }
};

TEST_F(PluginTest, StyleFactoryListsAndCreatesTheStyle)
{
    EXPECT_TRUE(QStyleFactory::keys().contains(QStringLiteral("Ostra")))
        << QStyleFactory::keys().join(u' ').toStdString();
    for (const char *key : {"Ostra", "ostra", "OSTRA", "oStRa"}) {
        std::unique_ptr<QStyle> style(QStyleFactory::create(QString::fromLatin1(key)));
        ASSERT_NE(style, nullptr) << key;
        EXPECT_STREQ(style->metaObject()->className(), "OstraStyle") << key;
    }
    // Near misses and the empty key may give no style or some other one. Only an OstraStyle would
    // be wrong, so a null result counts as a pass.
    for (const char *key : {"Ostrax", "", "Ostr"}) {
        std::unique_ptr<QStyle> style(QStyleFactory::create(QString::fromLatin1(key)));
        EXPECT_TRUE(!style || QLatin1StringView(style->metaObject()->className()) != "OstraStyle") << key;
    }
}

TEST_F(PluginTest, MetadataNamesTheStyleFactoryInterface)
{
    // metaData() reads what is embedded in the library without creating the plug-in object. The
    // key list is compared as a whole, so a second spelling there would fail; the other spellings
    // above work because the factory ignores case.
    QPluginLoader loader(QDir(QString::fromUtf8(OSTRA_PLUGIN_DIR) + QStringLiteral("/styles"))
                             .filePath(QStringLiteral("libOstraWidgetsStyle.so")));
    const QJsonObject meta = loader.metaData();
    EXPECT_EQ(meta.value(QStringLiteral("IID")).toString(), QString::fromLatin1(QStyleFactoryInterface_iid));
    EXPECT_EQ(meta.value(QStringLiteral("className")).toString(), QStringLiteral("StylePlugin"));
    EXPECT_EQ(meta.value(QStringLiteral("MetaData")).toObject().value(QStringLiteral("Keys")).toArray(),
              QJsonArray{QStringLiteral("Ostra")});
}

TEST_F(PluginTest, ApplicationTakesTheStyle)
{
    // Setting the style by name goes through the factory, and the application then adopts the
    // style's standard palette, from which the window colour is read.
    QApplication::setStyle(QStringLiteral("Ostra"));
    ASSERT_NE(QApplication::style(), nullptr);
    EXPECT_STREQ(QApplication::style()->metaObject()->className(), "OstraStyle");
    // The example style's window colour became the application's.
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(0xef, 0xf0, 0xf1));
}

} // namespace
