// Writes a one-page PDF with qpdf, AES-256 encrypted (qpdf's own crypto and random
// numbers), then opens it again with the password and counts its pages. Prints
// "qpdf <version> pages 1" on success; the caller checks the file on the host too.
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <cstdio>
#include <exception>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: qpdf_probe OUT.pdf\n");
        return 2;
    }
    try {
        QPDF pdf;
        pdf.emptyPDF();
        QPDFObjectHandle page = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
        page.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
        page.replaceKey("/MediaBox", QPDFObjectHandle::newFromRectangle(QPDFObjectHandle::Rectangle(0, 0, 595, 842)));
        page.replaceKey("/Resources", QPDFObjectHandle::newDictionary());
        QPDFPageDocumentHelper(pdf).addPage(QPDFPageObjectHelper(page), false);
        QPDFWriter writer(pdf, argv[1]);
        writer.setR6EncryptionParameters("probe-user", "probe-owner", true, true, true, true, true, true,
                                         qpdf_r3p_full, true);
        writer.write();

        QPDF back;
        back.processFile(argv[1], "probe-user");
        std::printf("qpdf %s pages %zu encrypted %d\n", QPDF::QPDFVersion().c_str(),
                    QPDFPageDocumentHelper(back).getAllPages().size(), back.isEncrypted() ? 1 : 0);
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "qpdf_probe: %s\n", e.what());
        return 1;
    }
}
