#include "cli/window_documents.h"

#include "app/form1.h"
#include "loading/named_documents.h"

namespace Cli {

void OpenDocuments(Form1 &form, const QStringList &documents)
{
    for (int i = 0; i < documents.size() && i < 2; ++i)
        NamedDocuments::Load(form, i + 1, NamedDocuments::Classify(documents.at(i)));
    if (documents.size() == 2)
        form.PushButton1_Click();
}

} // namespace Cli
