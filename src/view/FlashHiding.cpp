/*
 * Builds the script the view runs to hide Flash content: a JavaScript function expression that is
 * called at once with a JSON array holding the Flash class id and the ".swf" suffix. The script
 * checks the document, then recurses into every frame whose document it can reach.
 */
#include "FlashHiding.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {
// Kept in upper case because the script upper-cases the page's classid attribute before comparing
// it with this value.
const char* const kFlashClassId = "CLSID:D27CDB6E-AE6D-11CF-96B8-444553540000";
}

QString HideFlashScript()
{
    // Values go into the script JSON-encoded, never pasted in as text.
    const QString constants = QString::fromUtf8(
        QJsonDocument(QJsonArray{QString::fromLatin1(kFlashClassId), QStringLiteral(".swf")})
            .toJson(QJsonDocument::Compact));
    // The suffix is lower case to match src.toLowerCase(). A frame whose contentDocument throws or
    // is null ends the recursion there, so frames of other origins are left as they are.
    return QStringLiteral(
               "(function(constants){"
               "var classId=constants[0],suffix=constants[1];"
               "function hide(e){e.style.visibility='hidden';e.style.height='0px';e.style.width='0px';}"
               "function inDocument(d){"
               "var objects=d.getElementsByTagName('object');"
               "for(var i=0;i<objects.length;i++){"
               "var id=objects[i].getAttribute('classid');"
               "if(id&&id.toUpperCase()===classId)hide(objects[i]);}"
               "var embeds=d.getElementsByTagName('embed');"
               "for(var j=0;j<embeds.length;j++){"
               "var src=embeds[j].getAttribute('src')||'';"
               "if(src.toLowerCase().slice(-suffix.length)===suffix)hide(embeds[j]);}}"
               "function inFrames(d){"
               "inDocument(d);"
               "var frames=d.querySelectorAll('frame,iframe');"
               "for(var k=0;k<frames.length;k++){"
               "var inner=null;try{inner=frames[k].contentDocument;}catch(e){inner=null;}"
               "if(inner)inFrames(inner);}}"
               "inFrames(document);"
               "})(%1);")
        .arg(constants);
}
