<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>Tolvane</name>
    <message>
        <source>布尔值 </source>
        <translation>boolean </translation>
    </message>
    <message>
        <source>数字 </source>
        <translation>number </translation>
    </message>
    <message>
        <source>文本 </source>
        <translation>text </translation>
    </message>
    <message>
        <source>列表</source>
        <translation>list</translation>
    </message>
    <message>
        <source>对象</source>
        <translation>object</translation>
    </message>
    <message>
        <source> 应为</source>
        <translation> should be </translation>
    </message>
    <message>
        <source>应为</source>
        <translation>should be </translation>
    </message>
    <message>
        <source>，实际为</source>
        <translation>, got </translation>
    </message>
    <message>
        <source>整数（64 位范围内）</source>
        <translation>integer (within 64 bits)</translation>
    </message>
    <message>
        <source>整数</source>
        <translation>integer</translation>
    </message>
    <message>
        <source>在第 </source>
        <translation>ended unexpectedly at line </translation>
    </message>
    <message>
        <source> 行第 </source>
        <translation>, column </translation>
    </message>
    <message>
        <source> 列意外结束，不是完整的 JSON</source>
        <translation>; this is not complete JSON</translation>
    </message>
    <message>
        <source>第 </source>
        <translation>line </translation>
    </message>
    <message>
        <source> 列不是有效的 JSON</source>
        <translation> is not valid JSON</translation>
    </message>
    <message>
        <source>配置文件 </source>
        <translation>Configuration file </translation>
    </message>
    <message>
        <source> 是一个文件夹，应为文件</source>
        <translation> is a folder; it should be a file</translation>
    </message>
    <message>
        <source> 不是普通文件</source>
        <translation> is not a regular file</translation>
    </message>
    <message>
        <source> 超过 </source>
        <translation> is larger than </translation>
    </message>
    <message>
        <source> MiB，不像是配置文件</source>
        <translation> MiB and does not look like a configuration file</translation>
    </message>
    <message>
        <source>无法读取配置文件 </source>
        <translation>Cannot read configuration file </translation>
    </message>
    <message>
        <source>嵌套超过 </source>
        <translation>nested deeper than </translation>
    </message>
    <message>
        <source> 层</source>
        <translation> levels</translation>
    </message>
    <message>
        <source>不是有效的 JSON</source>
        <translation>not valid JSON</translation>
    </message>
    <message>
        <source>dockBackup 嵌套超过 </source>
        <translation>dockBackup is nested deeper than </translation>
    </message>
    <message>
        <source> 层，无法写回 Dock</source>
        <translation> levels and cannot be written back to the Dock</translation>
    </message>
    <message>
        <source>配置文件无法读取，原文件已保留：</source>
        <translation>Cannot read the configuration file; the original file was kept: </translation>
    </message>
    <message>
        <source>Dock 隐藏缺少原设置备份，已停止加载以保留恢复能力</source>
        <translation>Dock hiding has no backup of the original settings; loading stopped so they can still be restored</translation>
    </message>
    <message>
        <source>不支持配置版本 </source>
        <translation>Unsupported configuration version </translation>
    </message>
    <message>
        <source>文本</source>
        <translation>text</translation>
    </message>
    <message>
        <source>布尔值（true 或 false）</source>
        <translation>a boolean (true or false)</translation>
    </message>
    <message>
        <source>应用列表</source>
        <translation>an app list</translation>
    </message>
    <message>
        <source>应用对象</source>
        <translation>an app object</translation>
    </message>
    <message>
        <source>整个文件</source>
        <translation>whole file</translation>
    </message>
    <message>
        <source>验收目录为空</source>
        <translation>The acceptance folder is empty</translation>
    </message>
    <message>
        <source> 不是目录</source>
        <translation> is not a folder</translation>
    </message>
    <message>
        <source>无法创建目录</source>
        <translation>Cannot create folder</translation>
    </message>
    <message>
        <source>无法设置目录权限</source>
        <translation>Cannot set folder permissions</translation>
    </message>
    <message>
        <source>无法写入</source>
        <translation>Cannot write</translation>
    </message>
    <message>
        <source>验收步骤 </source>
        <translation>Acceptance step </translation>
    </message>
    <message>
        <source> 失败：</source>
        <translation> failed: </translation>
    </message>
    <message>
        <source>验收运行无法开始：</source>
        <translation>Acceptance run cannot start: </translation>
    </message>
    <message>
        <source>原生模块没有响应</source>
        <translation>The native module did not respond</translation>
    </message>
    <message>
        <source>原生操作失败</source>
        <translation>Native operation failed</translation>
    </message>
    <message>
        <source>原生响应</source>
        <translation>Native response</translation>
    </message>
    <message>
        <source>原生响应不是有效的 JSON</source>
        <translation>Native response is not valid JSON</translation>
    </message>
    <message>
        <source>原生响应的 ok</source>
        <translation>ok of the native response</translation>
    </message>
    <message>
        <source>布尔值</source>
        <translation>boolean</translation>
    </message>
    <message>
        <source>原生响应的 error</source>
        <translation>error of the native response</translation>
    </message>
    <message>
        <source>原生库 </source>
        <translation>Native library </translation>
    </message>
    <message>
        <source> 缺少函数 </source>
        <translation> is missing function </translation>
    </message>
    <message>
        <source>无法写出原生请求 </source>
        <translation>Cannot write native request </translation>
    </message>
    <message>
        <source>无法加载原生库 </source>
        <translation>Cannot load native library </translation>
    </message>
    <message>
        <source>全局快捷键注册失败，可通过菜单栏管理入口打开应用列表。</source>
        <translation>The global shortcut could not be registered. Open the app list from the Tolvane icon in the panel.</translation>
    </message>
    <message>
        <source>此桌面的合成器不向其他程序提供窗口列表与面板：应用栏经 XWayland 运行，只列出 X11 程序。</source>
        <translation>This desktop&apos;s compositor gives other programs no window list and no panels: the strip runs through XWayland and lists X11 programs only.</translation>
    </message>
    <message>
        <source>砚舟</source>
        <translation>Tolvane</translation>
    </message>
    <message>
        <source>设置…</source>
        <translation>Settings…</translation>
    </message>
    <message>
        <source>退出砚舟</source>
        <translation>Quit Tolvane</translation>
    </message>
    <message>
        <source>原生模块无法启动：</source>
        <translation>The native module could not start: </translation>
    </message>
    <message>
        <source>原生库尚未加载</source>
        <translation>The native library is not loaded yet</translation>
    </message>
    <message>
        <source>读取原生事件失败：</source>
        <translation>Cannot read native event: </translation>
    </message>
    <message>
        <source>砚舟无法启动</source>
        <translation>Tolvane Cannot Start</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>退出砚舟？</source>
        <translation>Quit Tolvane?</translation>
    </message>
    <message>
        <source>底部 Dock 将保持深度隐藏。可先在设置中恢复，或按恢复说明操作。</source>
        <translation>The Dock will stay hidden. You can restore it in Settings first, or follow the recovery instructions.</translation>
    </message>
    <message>
        <source>保持隐藏并退出</source>
        <translation>Keep Hidden and Quit</translation>
    </message>
    <message>
        <source>验收模式不重开正常应用。</source>
        <translation>Acceptance mode does not reopen the app normally.</translation>
    </message>
    <message>
        <source>无法重新打开：</source>
        <translation>Cannot reopen: </translation>
    </message>
    <message>
        <source>文本列表</source>
        <translation>a list of texts</translation>
    </message>
    <message>
        <source>验收模式禁用 Dock 写入。</source>
        <translation>Acceptance mode does not write Dock settings.</translation>
    </message>
    <message>
        <source>持续隐藏底部 Dock？</source>
        <translation>Keep the Dock hidden?</translation>
    </message>
    <message>
        <source>保存原设置，延长弹出延迟，并在启动、唤醒及运行期间自动保持。需要重启 Dock，可能短暂影响桌面与 工作区。退出后仍隐藏，可随时恢复。此方式依赖系统未公开偏好。</source>
        <translation>Your current settings are saved, the reveal delay is lengthened, and the Dock is kept hidden at startup, after waking and while running. The Dock needs to restart, which may briefly affect the desktop and workspaces. It stays hidden after you quit, and you can restore it at any time. This relies on undocumented Dock preferences.</translation>
    </message>
    <message>
        <source>保存并应用</source>
        <translation>Save and Apply</translation>
    </message>
    <message>
        <source>未能读取当前 Dock 设置，原设置保持不变。</source>
        <translation>Could not read the current Dock settings; nothing was changed.</translation>
    </message>
    <message>
        <source>底部 Dock 已持续隐藏，退出或重开后保留，可在此恢复原设置。</source>
        <translation>The Dock is now kept hidden, also after quitting or reopening. You can restore the original settings here.</translation>
    </message>
    <message>
        <source>还原开启隐藏前的两项原值，并重启 Dock。原有固定应用和顺序保留。</source>
        <translation>Restores the two values from before hiding and restarts the Dock. Your pinned apps and their order are kept.</translation>
    </message>
    <message>
        <source>Dock 偏好已发生变化。恢复会覆盖 autohide 和 autohide-delay 两项并重启 Dock，其他设置保持不变。</source>
        <translation>The Dock preferences have changed since. Restoring overwrites autohide and autohide-delay and restarts the Dock; other settings stay as they are.</translation>
    </message>
    <message>
        <source>恢复原生 Dock？</source>
        <translation>Restore the Dock?</translation>
    </message>
    <message>
        <source>恢复 Dock</source>
        <translation>Restore Dock</translation>
    </message>
    <message>
        <source>已恢复原生 Dock，持续隐藏已关闭。</source>
        <translation>The Dock is restored and no longer kept hidden.</translation>
    </message>
    <message>
        <source>未能读取当前 Dock 配置，原设置保持不变。</source>
        <translation>Could not read the current Dock configuration; nothing was changed.</translation>
    </message>
    <message>
        <source> 跳过：</source>
        <translation> Skipped: </translation>
    </message>
    <message>
        <source>无法确定用户主目录：$HOME 未设置</source>
        <translation>Cannot determine the home folder: $HOME is not set</translation>
    </message>
    <message>
        <source>保存失败：</source>
        <translation>Save failed: </translation>
    </message>
    <message>
        <source>砚舟正从临时或可移除的位置运行，下次登录时可能已不存在。请先放到固定位置，再启用自启。</source>
        <translation>Tolvane is running from a temporary or removable location that may be gone at your next login. Move it to a permanent location before turning on start at login.</translation>
    </message>
    <message>
        <source>已恢复导入前的固定列表。</source>
        <translation>Restored the pinned list from before the import.</translation>
    </message>
    <message>
        <source>数字</source>
        <translation>number</translation>
    </message>
    <message>
        <source>事件对象</source>
        <translation>an event object</translation>
    </message>
    <message>
        <source>无法删除自启项：</source>
        <translation>Cannot remove the autostart entry: </translation>
    </message>
    <message>
        <source>应用路径无法写入自启项：</source>
        <translation>The app path cannot be written to an autostart entry: </translation>
    </message>
    <message>
        <source>无法创建目录：</source>
        <translation>Cannot create folder: </translation>
    </message>
    <message>
        <source>无法写入自启项 </source>
        <translation>Cannot write autostart entry </translation>
    </message>
    <message>
        <source>主线程任务失败：</source>
        <translation>Main thread task failed: </translation>
    </message>
    <message>
        <source>撤销</source>
        <translation>Undo</translation>
    </message>
    <message>
        <source>重做</source>
        <translation>Redo</translation>
    </message>
    <message>
        <source>剪切</source>
        <translation>Cut</translation>
    </message>
    <message>
        <source>拷贝</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>粘贴</source>
        <translation>Paste</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>全选</source>
        <translation>Select All</translation>
    </message>
    <message>
        <source>单实例锁不可用：</source>
        <translation>Single-instance lock unavailable: </translation>
    </message>
    <message>
        <source>主循环异常结束，退出码 </source>
        <translation>The main loop ended abnormally, exit code </translation>
    </message>
    <message>
        <source>无法安装退出信号处理</source>
        <translation>Cannot install the quit signal handler</translation>
    </message>
    <message>
        <source>编辑</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>文件不存在：</source>
        <translation>File not found: </translation>
    </message>
    <message>
        <source>无法打开：</source>
        <translation>Cannot open: </translation>
    </message>
    <message>
        <source>后台任务失败：</source>
        <translation>Background task failed: </translation>
    </message>
    <message>
        <source>后台任务失败</source>
        <translation>Background task failed</translation>
    </message>
    <message>
        <source>后台任务未能按时结束</source>
        <translation>Background task did not finish in time</translation>
    </message>
    <message>
        <source>无法确定程序路径（/proc/self/exe）：</source>
        <translation>Cannot determine the program path (/proc/self/exe): </translation>
    </message>
    <message>
        <source>会话总线没有应答，本次运行不使用会话总线（托盘图标、全局菜单与无障碍功能不可用）</source>
        <translation>The session bus did not answer; this run goes without it (tray icon, global menu and accessibility are unavailable)</translation>
    </message>
    <message>
        <source>上级文件夹可被其他用户改动</source>
        <translation>its parent folder can be changed by other users</translation>
    </message>
    <message>
        <source>是符号链接</source>
        <translation>is a symbolic link</translation>
    </message>
    <message>
        <source>不是文件夹</source>
        <translation>is not a folder</translation>
    </message>
    <message>
        <source>属于其他用户</source>
        <translation>belongs to another user</translation>
    </message>
    <message>
        <source>其他用户可以进入</source>
        <translation>other users can enter it</translation>
    </message>
    <message>
        <source>没有权限</source>
        <translation>permission denied</translation>
    </message>
    <message>
        <source>无法创建</source>
        <translation>cannot create</translation>
    </message>
    <message>
        <source>无法写入锁文件：</source>
        <translation>Cannot write lock file: </translation>
    </message>
    <message>
        <source>无法接收后续启动：</source>
        <translation>Cannot receive further launches: </translation>
    </message>
    <message>
        <source>：路径过长</source>
        <translation>: path too long</translation>
    </message>
    <message>
        <source>窗口不在屏幕上，无法读取</source>
        <translation>The window is not on screen and cannot be read</translation>
    </message>
    <message>
        <source>找不到 </source>
        <translation>Cannot find </translation>
    </message>
    <message>
        <source>，请在设置中移除或重新导入。</source>
        <translation>. Remove it in Settings or import again.</translation>
    </message>
    <message>
        <source>打开失败：</source>
        <translation>Open failed: </translation>
    </message>
    <message>
        <source>打开 / 切换</source>
        <translation>Open / Switch</translation>
    </message>
    <message>
        <source>取消固定</source>
        <translation>Unpin</translation>
    </message>
    <message>
        <source>固定到应用栏</source>
        <translation>Pin to App Bar</translation>
    </message>
    <message>
        <source>在文件管理器中显示</source>
        <translation>Show in File Manager</translation>
    </message>
    <message>
        <source> · 所有应用</source>
        <translation> · All Apps</translation>
    </message>
    <message>
        <source>退出 </source>
        <translation>Quit </translation>
    </message>
    <message>
        <source> 应用栏，滚动查看更多应用</source>
        <translation> app bar, scroll to see more apps</translation>
    </message>
    <message>
        <source> 所有应用与设置</source>
        <translation>: all apps and settings</translation>
    </message>
    <message>
        <source> · 居中应用栏</source>
        <translation> · centered app bar</translation>
    </message>
    <message>
        <source>未开启</source>
        <translation>Off</translation>
    </message>
    <message>
        <source>验收模式 · 禁用系统写入</source>
        <translation>Acceptance mode · no system writes</translation>
    </message>
    <message>
        <source>已隐藏 · 自动保持</source>
        <translation>Hidden · kept hidden</translation>
    </message>
    <message>
        <source>正在校准</source>
        <translation>Calibrating</translation>
    </message>
    <message>
        <source>当前进程未生效</source>
        <translation>Not active for this process</translation>
    </message>
    <message>
        <source>完整窗口 · 竖屏验收</source>
        <translation>Full Window · Portrait Acceptance</translation>
    </message>
    <message>
        <source>TOP · 窗口顶部</source>
        <translation>TOP · top of window</translation>
    </message>
    <message>
        <source>BOTTOM · 窗口底部</source>
        <translation>BOTTOM · bottom of window</translation>
    </message>
    <message>
        <source>找不到砚舟自身的运行记录</source>
        <translation>Cannot find Tolvane's own running record</translation>
    </message>
    <message>
        <source>窗口预览尚不可用</source>
        <translation>Window preview is not available yet</translation>
    </message>
    <message>
        <source>未知原生操作</source>
        <translation>Unknown native operation</translation>
    </message>
    <message>
        <source>屏幕录制权限已生效。</source>
        <translation>Screen recording access is active.</translation>
    </message>
    <message>
        <source>权限尚未对当前进程生效；已授权请重新打开砚舟。</source>
        <translation>Access is not active for this process yet. If you have granted it, reopen Tolvane.</translation>
    </message>
    <message>
        <source>验收模式禁用 Dock 写入</source>
        <translation>Acceptance mode does not write Dock settings</translation>
    </message>
    <message>
        <source>无效请求</source>
        <translation>Invalid request</translation>
    </message>
    <message>
        <source>无效请求：嵌套超过 </source>
        <translation>Invalid request: nested deeper than </translation>
    </message>
    <message>
        <source>非应用条目</source>
        <translation>not an app</translation>
    </message>
    <message>
        <source>未知应用</source>
        <translation>Unknown app</translation>
    </message>
    <message>
        <source>（已不存在）</source>
        <translation> (no longer exists)</translation>
    </message>
    <message>
        <source>无法读取进程列表：</source>
        <translation>Cannot read the process list: </translation>
    </message>
    <message>
        <source>Dock 设置缺少备份字段</source>
        <translation>The Dock settings are missing the backup field</translation>
    </message>
    <message>
        <source>无法保存 Dock 设置</source>
        <translation>Cannot save Dock settings</translation>
    </message>
    <message>
        <source>设置已保存，但 Dock 未能刷新。请注销后重新登录。</source>
        <translation>Settings saved, but the Dock could not refresh. Please log out and log back in.</translation>
    </message>
    <message>
        <source>Dock 隐藏校准失败：</source>
        <translation>Dock hiding calibration failed: </translation>
    </message>
    <message>
        <source>应用</source>
        <translation>App</translation>
    </message>
    <message>
        <source>GNOME 的 Dock（Dash to Dock）</source>
        <translation>GNOME Dock (Dash to Dock)</translation>
    </message>
    <message>
        <source>未检测到 Dock</source>
        <translation>No Dock detected</translation>
    </message>
    <message>
        <source>偏好设置文件（com.apple.dock.plist）</source>
        <translation>Preferences file (com.apple.dock.plist)</translation>
    </message>
    <message>
        <source>未检测到 Dock：本桌面没有运行 Plank 或 GNOME 的 Dock，无法隐藏或导入。</source>
        <translation>No Dock detected: neither Plank nor the GNOME Dock is running on this desktop, so there is nothing to hide or import.</translation>
    </message>
    <message>
        <source>无法加载 GIO：</source>
        <translation>Cannot load GIO: </translation>
    </message>
    <message>
        <source>后台任务异常结束</source>
        <translation>Background task ended abnormally</translation>
    </message>
    <message>
        <source>无法读取应用描述 </source>
        <translation>Cannot read app description </translation>
    </message>
    <message>
        <source>无法启动 </source>
        <translation>Cannot start </translation>
    </message>
    <message>
        <source>无法作为应用打开 </source>
        <translation>Cannot open as an app: </translation>
    </message>
    <message>
        <source>与显示服务器的连接已断开</source>
        <translation>The connection to the display server was lost</translation>
    </message>
    <message>
        <source>窗口已关闭</source>
        <translation>The window was closed</translation>
    </message>
    <message>
        <source>读取窗口时出现 X 错误 </source>
        <translation>X error while reading the window: </translation>
    </message>
    <message>
        <source>无法读取窗口图像</source>
        <translation>Cannot read the window image</translation>
    </message>
    <message>
        <source>已生效</source>
        <translation>Active</translation>
    </message>
    <message>
        <source>无法连接到显示服务器</source>
        <translation>Cannot connect to the display server</translation>
    </message>
    <message>
        <source>无法读取窗口列表</source>
        <translation>Cannot read the window list</translation>
    </message>
    <message>
        <source>应用尚未启动
打开后可查看完整窗口</source>
        <translation>The app is not running
Open it to see the full window</translation>
    </message>
    <message>
        <source>屏幕权限尚未对当前进程生效
已授权可重新检测或重开砚舟</source>
        <translation>Screen access is not active for this process yet
If granted, check again or reopen Tolvane</translation>
    </message>
    <message>
        <source>屏幕权限尚未对当前进程生效
已授权可重新打开砚舟</source>
        <translation>Screen access is not active for this process yet
If granted, reopen Tolvane</translation>
    </message>
    <message>
        <source>权限尚未对当前进程生效
已授权可重新打开砚舟</source>
        <translation>Access is not active for this process yet
If granted, reopen Tolvane</translation>
    </message>
    <message>
        <source>暂时无法读取此窗口
可重新检测后再试</source>
        <translation>This window cannot be read right now
Check again and retry</translation>
    </message>
    <message>
        <source>当前没有可读取的应用窗口
点击切换，打开窗口后会自动重试</source>
        <translation>There is no app window to read
Click to switch; it retries once a window opens</translation>
    </message>
    <message>
        <source>已最小化</source>
        <translation>Minimized</translation>
    </message>
    <message>
        <source>在其他桌面</source>
        <translation>On another desktop</translation>
    </message>
    <message>
        <source>窗口图像为空</source>
        <translation>The window image is empty</translation>
    </message>
    <message>
        <source>正在重新检测屏幕权限…</source>
        <translation>Checking screen access again…</translation>
    </message>
    <message>
        <source>尚未启动</source>
        <translation>Not running</translation>
    </message>
    <message>
        <source>当前应用</source>
        <translation>Current app</translation>
    </message>
    <message>
        <source>正在运行</source>
        <translation>Running</translation>
    </message>
    <message>
        <source>切换</source>
        <translation>Switch</translation>
    </message>
    <message>
        <source>打开</source>
        <translation>Open</translation>
    </message>
    <message>
        <source> 完整窗口预览，点击切换应用</source>
        <translation>, full window preview; click to switch to the app</translation>
    </message>
    <message>
        <source>正在读取窗口…</source>
        <translation>Reading window…</translation>
    </message>
    <message>
        <source>授权设置…</source>
        <translation>Access Settings…</translation>
    </message>
    <message>
        <source>重新检测</source>
        <translation>Check Again</translation>
    </message>
    <message>
        <source>重新打开</source>
        <translation>Reopen</translation>
    </message>
    <message>
        <source>上一窗口</source>
        <translation>Previous window</translation>
    </message>
    <message>
        <source>下一窗口</source>
        <translation>Next window</translation>
    </message>
    <message>
        <source>应用窗口</source>
        <translation>App window</translation>
    </message>
    <message>
        <source>搜索本机应用</source>
        <translation>Search installed apps</translation>
    </message>
    <message>
        <source>清空搜索</source>
        <translation>Clear search</translation>
    </message>
    <message>
        <source>正在读取本机应用…</source>
        <translation>Reading installed apps…</translation>
    </message>
    <message>
        <source>请检查拼写或尝试新的搜索。</source>
        <translation>Check the spelling or try a new search.</translation>
    </message>
    <message>
        <source>无结果</source>
        <translation>No Results</translation>
    </message>
    <message>
        <source>无“%1”的结果</source>
        <translation>No Results for “%1”</translation>
    </message>
    <message>
        <source>固定</source>
        <translation>Pin</translation>
    </message>
    <message>
        <source>已固定</source>
        <translation>Pinned</translation>
    </message>
    <message>
        <source>自动</source>
        <translation>Automatic</translation>
    </message>
    <message>
        <source>始终显示</source>
        <translation>Always Show</translation>
    </message>
    <message>
        <source>运行时让位</source>
        <translation>Yield While Running</translation>
    </message>
    <message>
        <source>常用应用，随手可达</source>
        <translation>Your apps, always at hand</translation>
    </message>
    <message>
        <source>固定顺序与菜单栏同步；悬停图标查看完整窗口。</source>
        <translation>Pinned order syncs with the panel; hover over an icon to see the full window.</translation>
    </message>
    <message>
        <source>撤销导入</source>
        <translation>Undo Import</translation>
    </message>
    <message>
        <source>把常用应用带到顶部</source>
        <translation>Bring your apps to the top</translation>
    </message>
    <message>
        <source>从本机已安装的应用中选择，添加到应用栏。</source>
        <translation>Choose from the apps installed on this computer and add them to the app bar.</translation>
    </message>
    <message>
        <source>添加本机应用</source>
        <translation>Add Installed Apps</translation>
    </message>
    <message>
        <source>导入当前 Dock，或选择本机应用。</source>
        <translation>Import the current Dock, or choose installed apps.</translation>
    </message>
    <message>
        <source>导入当前 Dock</source>
        <translation>Import Current Dock</translation>
    </message>
    <message>
        <source>已固定 %1</source>
        <translation>Pinned %1</translation>
    </message>
    <message>
        <source>栏内 %1</source>
        <translation>In bar %1</translation>
    </message>
    <message>
        <source>已让位 %1</source>
        <translation>Yielded %1</translation>
    </message>
    <message>
        <source>%1 的入口策略</source>
        <translation>Entry policy for %1</translation>
    </message>
    <message>
        <source>打开 </source>
        <translation>Open </translation>
    </message>
    <message>
        <source>上移 </source>
        <translation>Move up </translation>
    </message>
    <message>
        <source>下移 </source>
        <translation>Move down </translation>
    </message>
    <message>
        <source>取消固定 </source>
        <translation>Unpin </translation>
    </message>
    <message>
        <source>菜单栏</source>
        <translation>Panel</translation>
    </message>
    <message>
        <source>将应用栏居中显示</source>
        <translation>Center the app bar</translation>
    </message>
    <message>
        <source>与菜单栏同高，右侧保留管理入口。长菜单可能与浮层重叠；刘海屏保留右侧入口。</source>
        <translation>As tall as the panel, with the manager button kept on the right. Long menus may overlap the strip.</translation>
    </message>
    <message>
        <source>可见图标</source>
        <translation>Visible icons</translation>
    </message>
    <message>
        <source>减少可见图标</source>
        <translation>Fewer visible icons</translation>
    </message>
    <message>
        <source>增加可见图标</source>
        <translation>More visible icons</translation>
    </message>
    <message>
        <source>显示未固定的运行应用</source>
        <translation>Show running apps that are not pinned</translation>
    </message>
    <message>
        <source>自动让位给已有原生入口</source>
        <translation>Yield to existing native entries automatically</translation>
    </message>
    <message>
        <source>权限与窗口预览</source>
        <translation>Permissions and Window Preview</translation>
    </message>
    <message>
        <source>屏幕录制</source>
        <translation>Screen Recording</translation>
    </message>
    <message>
        <source>用于完整窗口预览，仅读取当前小窗。授权后可重新检测；仍不可用时重新打开砚舟。</source>
        <translation>Used for full window previews; reads only the window being previewed. After granting, check again; if it is still unavailable, reopen Tolvane.</translation>
    </message>
    <message>
        <source>重新检测屏幕权限</source>
        <translation>Check Screen Access Again</translation>
    </message>
    <message>
        <source>重新打开砚舟</source>
        <translation>Reopen Tolvane</translation>
    </message>
    <message>
        <source>底部 Dock</source>
        <translation>Dock</translation>
    </message>
    <message>
        <source>持续隐藏</source>
        <translation>Keep hidden</translation>
    </message>
    <message>
        <source>开启后在启动、唤醒及运行期间保持隐藏，退出后保留。保存原设置，可随时恢复。</source>
        <translation>Once on, the Dock stays hidden at startup, after waking and while running, and after you quit. Your original settings are saved and can be restored at any time.</translation>
    </message>
    <message>
        <source>依赖系统未公开的弹出延迟偏好，系统特殊场景仍可能唤出 Dock。</source>
        <translation>Relies on an undocumented reveal delay preference; in special cases the system may still show the Dock.</translation>
    </message>
    <message>
        <source>作用于：</source>
        <translation>Applies to: </translation>
    </message>
    <message>
        <source>恢复说明…</source>
        <translation>Recovery Instructions…</translation>
    </message>
    <message>
        <source>启动与退出</source>
        <translation>Startup and Quit</translation>
    </message>
    <message>
        <source>登录时启动 %1</source>
        <translation>Start %1 at login</translation>
    </message>
    <message>
        <source>菜单栏常驻 · Ctrl+Alt+Space 打开完整列表</source>
        <translation>Stays in the panel · Ctrl+Alt+Space opens the full list</translation>
    </message>
    <message>
        <source>此桌面没有对应的系统设置页面，无需在此授权</source>
        <translation>This desktop has no matching system settings page; nothing to grant here</translation>
    </message>
    <message>
        <source>已允许</source>
        <translation>Allowed</translation>
    </message>
    <message>
        <source>未生效</source>
        <translation>Not active</translation>
    </message>
    <message>
        <source>系统设置…</source>
        <translation>System Settings…</translation>
    </message>
    <message>
        <source>前往授权…</source>
        <translation>Grant Access…</translation>
    </message>
    <message>
        <source>%1 个</source>
        <translation>%1</translation>
    </message>
    <message>
        <source>恢复原生 Dock</source>
        <translation>Restore Dock</translation>
    </message>
    <message>
        <source>开启持续隐藏</source>
        <translation>Keep Dock Hidden</translation>
    </message>
    <message>
        <source>始终显示在应用栏</source>
        <translation>Always shown in the app bar</translation>
    </message>
    <message>
        <source>运行时让位给原生入口</source>
        <translation>Yields to the native entry while running</translation>
    </message>
    <message>
        <source>原生入口可见 · 已让位</source>
        <translation>Native entry visible · yielded</translation>
    </message>
    <message>
        <source>自动识别 · 保留应用入口</source>
        <translation>Automatic · app entry kept</translation>
    </message>
    <message>
        <source>应用栏</source>
        <translation>App Bar</translation>
    </message>
    <message>
        <source>添加应用</source>
        <translation>Add Apps</translation>
    </message>
    <message>
        <source>偏好设置</source>
        <translation>Preferences</translation>
    </message>
    <message>
        <source>打开完整应用列表</source>
        <translation>Open the full app list</translation>
    </message>
    <message>
        <source>复制固定应用和顺序，保留原 Dock 列表</source>
        <translation>Copies your pinned apps and their order; the Dock's own list is kept</translation>
    </message>
    <message>
        <source>收起窗口</source>
        <translation>Collapse Window</translation>
    </message>
    <message>
        <source>收起窗口，菜单栏继续运行</source>
        <translation>Collapse the window; the panel icon keeps running</translation>
    </message>
    <message>
        <source>关闭提示</source>
        <translation>Dismiss</translation>
    </message>
    <message>
        <source>正在运行</source>
        <translation>running</translation>
    </message>
    <message>
        <source>数量：</source>
        <translation>count: </translation>
    </message>
    <message>
        <source>进度：</source>
        <translation>progress: </translation>
    </message>
    <message>
        <source>需要注意</source>
        <translation>wants attention</translation>
    </message>
    <message>
        <source>，</source>
        <translation>, </translation>
    </message>
    <message>
        <source>用键盘操作应用栏</source>
        <translation>Use the strip by keyboard</translation>
    </message>
    <message>
        <source>，切换</source>
        <translation>, switch</translation>
    </message>
    <message>
        <source>，打开</source>
        <translation>, open</translation>
    </message>
    <message>
        <source>向左滚动应用</source>
        <translation>Scroll apps left</translation>
    </message>
    <message>
        <source>向右滚动应用</source>
        <translation>Scroll apps right</translation>
    </message>
    <message>
        <source>所有应用与设置</source>
        <translation>All apps and settings</translation>
    </message>
    <message>
        <source>未检测到 Dock，持续隐藏已关闭。原设置的备份保留，下次开启时沿用。</source>
        <translation>No dock found: persistent hiding is off. The backup of the original settings is kept for the next time you turn it on.</translation>
    </message>
    <message numerus="yes">
        <source>已新增 %n 个应用，</source>
        <translation>
            <numerusform>Added %n app, </numerusform>
            <numerusform>Added %n apps, </numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n 个已存在，</source>
        <translation>
            <numerusform>%n already present, </numerusform>
            <numerusform>%n already present, </numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>跳过 %n 项。原 Dock 保持不变。</source>
        <translation>
            <numerusform>skipped %n item. The Dock itself is unchanged.</numerusform>
            <numerusform>skipped %n items. The Dock itself is unchanged.</numerusform>
        </translation>
    </message>
    <message>
        <source>已找到系统托盘，可识别应用的托盘图标。</source>
        <translation>A system tray was found; apps' tray icons can be recognised.</translation>
    </message>
    <message>
        <source>仍未找到系统托盘或 StatusNotifier 宿主；启动带托盘的面板后再检测。</source>
        <translation>Still no system tray or StatusNotifier host; start a panel with a tray, then check again.</translation>
    </message>
    <message>
        <source>已找到</source>
        <translation>Found</translation>
    </message>
    <message>
        <source>未找到</source>
        <translation>Not found</translation>
    </message>
    <message>
        <source>系统托盘</source>
        <translation>System Tray</translation>
    </message>
    <message>
        <source>用于识别同一应用在系统托盘中的图标（XEmbed 托盘或 StatusNotifier 宿主）。</source>
        <translation>Used to recognise an app's own icon in the system tray (an XEmbed tray or a StatusNotifier host).</translation>
    </message>
    <message>
        <source>未找到系统托盘：此桌面没有 XEmbed 托盘，也没有带面板的 StatusNotifier 宿主，“自动”策略的应用因此不会让位。请在面板中加入系统托盘（通知区域），或安装并启动带托盘的面板（如 tint2、xfce4-panel 或 trayer）；GNOME 上请安装并启用 gnome-shell-extension-appindicator。然后重新检测系统托盘。</source>
        <translation>No system tray found: this desktop has neither an XEmbed tray nor a StatusNotifier host with a panel, so apps set to “Automatic” never yield. Add a system tray (notification area) to your panel, or install and start a panel that has one (such as tint2, xfce4-panel or trayer); on GNOME, install and enable gnome-shell-extension-appindicator. Then check the system tray again.</translation>
    </message>
    <message>
        <source>重新检测系统托盘</source>
        <translation>Check System Tray Again</translation>
    </message>
    <message>
        <source>无法用作全局快捷键：</source>
        <translation>Cannot be used as a global shortcut: </translation>
    </message>
    <message>
        <source>这个快捷键已用于打开完整应用列表，请另选一个。</source>
        <translation>This shortcut already opens the full list of applications. Choose another one.</translation>
    </message>
    <message>
        <source>无法注册快捷键 </source>
        <translation>Could not register the shortcut </translation>
    </message>
    <message>
        <source>：它可能已被其他程序占用，请另选一个。</source>
        <translation>: another program may already use it. Choose another one.</translation>
    </message>
    <message>
        <source>让应用栏获得键盘焦点的全局快捷键</source>
        <translation>The global shortcut that gives the strip the keyboard focus</translation>
    </message>
    <message>
        <source>设置分区</source>
        <translation>Settings sections</translation>
    </message>
    <message>
        <source>Wayland 下没有 XEmbed 托盘图标；StatusNotifier 图标仍会识别。</source>
        <translation>Wayland has no XEmbed tray icons; StatusNotifier icons still count.</translation>
    </message>
    <message>
        <source>Wayland 下程序不能自行注册全局快捷键：请在混成器中绑定命令 tolvane --all-apps。sway：bindsym Ctrl+Alt+Space exec tolvane --all-apps；KDE：在系统设置的快捷键中添加该命令（暂未使用全局快捷键门户）。</source>
        <translation>On Wayland a program cannot register a global shortcut itself: bind the command tolvane --all-apps in the compositor. sway: bindsym Ctrl+Alt+Space exec tolvane --all-apps; KDE: add the command under Shortcuts in System Settings (the GlobalShortcuts portal is not used yet).</translation>
    </message>
</context>
</TS>
