/*
 * Holds the one shared source of texts and style and tells its followers about changes. The
 * `follow` functions apply the current values first, then connect to the signals with the owner as
 * context, so the connections end with the owner.
 */
#include "kit/kit_resources.h"

KitResources& KitResources::instance()
{
    // Never deleted, so it stays valid for objects destroyed late at program exit.
    static KitResources* resources = new KitResources();
    return *resources;
}

KitTexts KitResources::texts()
{
    const KitResources& r = instance();
    // Without a provider the English defaults of `KitTexts` apply.
    return r.m_provider ? r.m_provider() : KitTexts {};
}

const KitStyle& KitResources::style()
{
    return instance().m_style;
}

void KitResources::setTextProvider(TextProvider provider)
{
    m_provider = std::move(provider);
    emit textsChanged();
}

void KitResources::notifyTextsChanged()
{
    emit textsChanged();
}

void KitResources::setStyle(const KitStyle& style)
{
    // Setting an equal style again triggers no repainting by followers.
    if (style == m_style) {
        return;
    }
    m_style = style;
    emit styleChanged();
}

void KitResources::follow(QObject* owner, const std::function<void()>& apply)
{
    apply();
    connect(&instance(), &KitResources::textsChanged, owner, apply);
    connect(&instance(), &KitResources::styleChanged, owner, apply);
}

void KitResources::followTexts(QObject* owner, const std::function<void()>& apply)
{
    apply();
    connect(&instance(), &KitResources::textsChanged, owner, apply);
}

void KitResources::followStyle(QObject* owner, const std::function<void()>& apply)
{
    apply();
    connect(&instance(), &KitResources::styleChanged, owner, apply);
}
