// The guide source as the main window runs it: the guide path field, the browse
// buttons, the settings dialog and the open button.
#include "guide_source_window_test.h"

// Checks when a typed, browsed or dialog-entered path takes effect. Leaving the path field
// completes its text with a separator and works out the guide folder again, while a browse button
// changes only the text of its field. A base URL typed in the settings dialog is used by the next
// load even when the dialog is rejected. The tests work on the global forms, and their prompts are
// answered from queues in ts::ScopedPrompts, which must be filled before the click that opens the
// prompt.
void GuideSourceWindowTest::leavingTheGuidePathField_data() {
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("folder");
  const QString r = QDir::toNativeSeparators(QDir::tempPath());
  QTest::newRow("without separator") << r + kSep + "guides" << r + kSep + "guides" + kSep << r + kSep + "guides" + kSep;
  QTest::newRow("with separator") << r + kSep + "guides" + kSep << r + kSep + "guides" + kSep << r + kSep + "guides" + kSep;
  // In Shift-JIS the last character 表 ends in byte 0x5C, the value of a backslash, so a byte-wise
  // test for a trailing separator would take the path as complete and add none.
  QTest::newRow("ends in a two-byte character") << r + kSep + "番組表" << r + kSep + "番組表" + kSep
                                                << r + kSep + "番組表" + kSep;
  // The field itself stays empty here; only the folder worked out from it falls back to the
  // program folder.
  QTest::newRow("empty: the program folder") << QString() << QString() << ts::PathToQString(ts::ProgramFolder());
}
void GuideSourceWindowTest::leavingTheGuidePathField() {
  QFETCH(QString, typed);
  QFETCH(QString, text);
  QFETCH(QString, folder);
  Form1->View().Edit1->setText(typed);
  // setText does not move the focus, so the exit handler is called directly.
  Form1->Edit1Exit();
  QCOMPARE(Form1->View().Edit1->text(), text);
  QCOMPARE(ts::PathToQString(Form1->night().GuideFolder()), folder);
}

void GuideSourceWindowTest::leavingTheFieldByFocusRunsTheExit() {
  Form1->activateWindow();
  Form1->View().Edit1->setFocus();
  // Focus arrives through the event loop. Unless Edit1 really has it, moving to Edit3 takes no
  // focus away from Edit1 and the exit does not run.
  QTRY_VERIFY(Form1->View().Edit1->hasFocus());
  Form1->View().Edit1->setText(root_ + kSep + "typed");
  Form1->View().Edit3->setFocus();
  QTRY_COMPARE(Form1->View().Edit1->text(), root_ + kSep + "typed" + kSep);
  QCOMPARE(ts::PathToQString(Form1->night().GuideFolder()), root_ + kSep + "typed" + kSep);
}

void GuideSourceWindowTest::browseButtons_data() {
  QTest::addColumn<bool>("settingsDialog");
  QTest::addColumn<std::optional<QString>>("answer");
  QTest::addColumn<QString>("expected");  // empty: the field is unchanged
  const QString chosen = QDir::tempPath() + "/選んだ";
  QTest::newRow("main window, chosen") << false << std::optional<QString>(chosen)
                                       << QDir::toNativeSeparators(chosen) + kSep;
  // An answer that already ends in a slash must not gain a second separator, so this row expects
  // the same text as the one before.
  QTest::newRow("main window, chosen with separator") << false << std::optional<QString>(chosen + "/")
                                                      << QDir::toNativeSeparators(chosen) + kSep;
  QTest::newRow("main window, cancelled") << false << std::optional<QString>() << QString();
  QTest::newRow("settings dialog, chosen") << true << std::optional<QString>(chosen)
                                           << QDir::toNativeSeparators(chosen) + kSep;
  QTest::newRow("settings dialog, cancelled") << true << std::optional<QString>() << QString();
}
void GuideSourceWindowTest::browseButtons() {
  QFETCH(bool, settingsDialog);
  QFETCH(std::optional<QString>, answer);
  QFETCH(QString, expected);
  QLineEdit* field = settingsDialog ? Form6->Edit5 : Form1->View().Edit1;
  const QString before = field->text();
  const fs::path folderBefore = Form1->night().GuideFolder();
  ts::ScopedPrompts prompts;
  // Queued before the click, because the click opens the folder prompt and is answered from here.
  prompts->folderAnswers.push_back(answer);

  (settingsDialog ? Form6->Button1 : Form1->View().Button1)->click();

  QCOMPARE(prompts->shown.size(), std::size_t(1));
  QCOMPARE(prompts->shown[0].kind, QStringLiteral("folder"));
  QCOMPARE(prompts->shown[0].caption, QStringLiteral("\"番組表のパスを選択してください\""));
  QCOMPARE(field->text(), expected.isEmpty() ? before : expected);
  QCOMPARE(Form1->night().GuideFolder(), folderBefore);  // worked out at the next exit, not here
}

// Whichever way the settings dialog is closed, what was typed stays and
// is used by the next download.
void GuideSourceWindowTest::settingsDialogKeepsWhatWasTyped() {
  server_->ServeOk("/other/401.pdf", Guide("別の曲"));
  ts::ScopedPrompts prompts;
  // Runs in place of the user while the dialog is open: it types a new base URL and then rejects
  // the dialog.
  prompts->modalAnswers.push_back([this](QWidget* d) {
    static_cast<TForm6*>(d)->Edit1->setText(server_->Url("/other/"));
    return int(QDialog::Rejected);
  });
  Form1->View().Button8->click();
  QCOMPARE(prompts->shown.size(), std::size_t(1));
  QCOMPARE(prompts->shown[0].caption, QStringLiteral("PDF設定"));

  SelectChannel("401");
  Form1->ComboBox1Change();
  // A request under /other/ shows that the typed base outlived the rejection and was the one the
  // load used.
  QCOMPARE(RequestPaths(*server_), QStringList{"/other/401.pdf"});
  QCOMPARE(ts::test::ListTexts().value(0), FirstRowOf("別の曲"));
}

void GuideSourceWindowTest::settingsDialogControls() {
  // A new form rather than the shared Form6, whose fields the tests change, so that the values
  // compared are the defaults.
  TForm6 fresh;
  QCOMPARE(fresh.windowTitle(), QStringLiteral("PDF設定"));
  QCOMPARE(fresh.size(), QSize(402, 349));
  QCOMPARE(fresh.Label1->text(), QStringLiteral("取得ベースURL"));
  QCOMPARE(fresh.Label2->text(), QStringLiteral("先週のPDFのあるURL"));
  QCOMPARE(fresh.GroupBox1->title(), QStringLiteral("過去の番組表"));
  QCOMPARE(fresh.CheckBox1->text(), QStringLiteral("過去の番組表のオートダウンロード"));
  QCOMPARE(fresh.Label3->text(), QStringLiteral("ベースURL"));
  QCOMPARE(fresh.Label4->text(), QStringLiteral("PDFファイル名"));
  QCOMPARE(fresh.CheckBox2->text(), QStringLiteral("ローカルに蓄積"));
  QCOMPARE(fresh.Label5->text(), QStringLiteral("保存先パス"));
  QCOMPARE(fresh.Button1->text(), QStringLiteral("参照"));
  QCOMPARE(fresh.Button2->text(), QStringLiteral("OK"));
  QVERIFY(fresh.Button2->isDefault());
  QCOMPARE(fresh.Button3->text(), QStringLiteral("キャンセル"));
  // Only the ends of the default URLs are compared; the host is left out of the check.
  QVERIFY(fresh.Edit1->text().endsWith("/weekly/proglist/"));
  QVERIFY(fresh.Edit2->text().endsWith("/weekly/proglist2/"));
  QVERIFY(fresh.Edit3->text().endsWith("/hack/kirivoxpdf/"));
  QCOMPARE(fresh.Edit4->text(), QStringLiteral("%date%/%date%_%channel%.pdf"));
  QVERIFY(fresh.CheckBox1->isChecked());
  QVERIFY(fresh.CheckBox2->isChecked());
  // ProgramFolder() already ends in a separator, so "past" is joined to it without one.
  QCOMPARE(fresh.Edit5->text(), ts::PathToQString(ts::ProgramFolder()) + "past" + kSep);
  // Every control lies inside the client area.
  for (QWidget* w : fresh.findChildren<QWidget*>())
    if (w->parentWidget() == &fresh) QVERIFY2(QRect(QPoint(), fresh.size()).contains(w->geometry()), qPrintable(w->objectName()));
}

void GuideSourceWindowTest::openTheLoadedGuide() {
  QStringList opened;
  // Records the target instead of launching a viewer.
  ts::SetShellOpener([&](const QString& target) {
    opened << target;
    return false;
  });
  Form1->View().ComboBox1->setCurrentIndex(-1);
  // Enabled by hand so that the handler is tried with no channel chosen, whatever state the button
  // was in.
  Form1->View().Button9->setEnabled(true);
  Form1->Button9Click();
  QVERIFY(opened.isEmpty());  // no channel chosen

  LoadLocalGuide("403", "曲");
  QVERIFY(Form1->View().Button9->isEnabled());
  Form1->View().Button9->click();
  // The opener holds a reference to the local list, so it is taken out before that list goes out
  // of scope.
  ts::SetShellOpener({});
  QCOMPARE(opened, QStringList{Guides() + "403.pdf"});
}
